#include "tools/text_stream.h"

#include <nettle/sha2.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "document/block_layout.h"
#include "document/document.h"

namespace dolv {
namespace {

constexpr std::size_t kStreamPieceBytes = 512 * 1024;
constexpr std::size_t kSlots = 6;
constexpr std::size_t kEntryBufferBytes = 64 * 1024;
constexpr std::uint64_t kWritebackBytes = 32 << 20;  // the disk gets the text in steps of this size as it is written

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

Result<StreamedText> streamText(AtomicOutput& out, const NextPiece& next, std::optional<Charset> charset, int tabWidth,
                                Charset logoCharset, const std::string& name) {
  const std::uint64_t blockAt = out.size();
  if (auto kept = out.reserve(layout::kRecordHeaderBytes); !kept) return fail(kept.error());
  const std::uint64_t textAt = out.size();
  // The index waits in an unnamed temporary file until the text is written.
  std::unique_ptr<std::FILE, FileCloser> index(std::tmpfile());
  if (!index) return fail(name + ": cannot make a temporary file for the line index");

  // The consumers of each piece, each in a thread of its own.
  CharsetSurvey survey;
  LineEnds ends;
  std::string entries;
  layout::putU32(entries, 0);
  bool indexWritten = true;
  auto entry = [&](std::uint32_t e) {
    layout::putU32(entries, e);
    if (entries.size() >= kEntryBufferBytes) {
      indexWritten = indexWritten && std::fwrite(entries.data(), 1, entries.size(), index.get()) == entries.size();
      entries.clear();
    }
  };
  const Charset measured = charset.value_or(Charset::Utf8);  // the likely one, checked at the end
  TextColumns columns(measured, tabWidth);
  sha256_ctx hash;
  sha256_init(&hash);

  // A ring of pieces: the reader fills one while each consumer works at its
  // own pace on those before it, so a slow moment of one does not hold up
  // the others. A slot is filled again once every consumer is done with it.
  std::vector<std::vector<char>> slots(kSlots, std::vector<char>(kStreamPieceBytes));
  std::vector<std::size_t> lengths(kSlots, 0);
  std::mutex lock;
  std::condition_variable changed;
  std::uint64_t published = 0;  // pieces the consumers may take
  bool done = false;            // nothing more will be published
  std::atomic<bool> overLimit = false;  // the survey found the text past the format's limits
  const std::function<void(std::string_view)> consumers[] = {
      [&](std::string_view p) { sha256_update(&hash, p.size(), reinterpret_cast<const std::uint8_t*>(p.data())); },
      [&](std::string_view p) {
        survey.add(p);
        if (survey.limitFault().empty()) {
          ends.add(p, entry);
        } else {
          overLimit = true;
        }
      },
      [&](std::string_view p) { columns.add(p); },
  };
  constexpr int kConsumers = sizeof consumers / sizeof consumers[0];
  std::uint64_t taken[kConsumers] = {};  // pieces each consumer has finished
  std::vector<std::jthread> threads;
  threads.reserve(kConsumers);
  for (int c = 0; c < kConsumers; ++c) {
    threads.emplace_back([&, c] {
      for (;;) {
        std::size_t slot = 0;
        {
          std::unique_lock hold(lock);
          changed.wait(hold, [&] { return taken[c] < published || done; });
          if (taken[c] == published) return;
          slot = static_cast<std::size_t>(taken[c] % kSlots);
        }
        consumers[c](std::string_view(slots[slot].data(), lengths[slot]));
        {
          std::lock_guard hold(lock);
          ++taken[c];
        }
        changed.notify_all();
      }
    });
  }

  Result<void> failure;
  Result<std::size_t> read = std::size_t{0};
  std::uint64_t written = 0;
  for (std::uint64_t i = 0;; ++i) {
    const auto slot = static_cast<std::size_t>(i % kSlots);
    {
      // The slot's last piece must be done with by every consumer.
      std::unique_lock hold(lock);
      changed.wait(hold, [&] {
        for (std::uint64_t t : taken)
          if (t + kSlots <= i) return false;
        return true;
      });
    }
    if (overLimit) break;
    read = next(slots[slot].data(), slots[slot].size());
    if (!read || *read == 0) break;
    lengths[slot] = *read;
    failure = out.append(std::string_view(slots[slot].data(), *read));
    if (!failure) break;
    written += *read;
    if (written % kWritebackBytes < *read) out.startWriteback();
    {
      std::lock_guard hold(lock);
      published = i + 1;
    }
    changed.notify_all();
  }
  {
    std::lock_guard hold(lock);
    done = true;
  }
  changed.notify_all();
  threads.clear();
  if (!read) return fail(read.error());
  if (!failure) return fail(failure.error());
  std::vector<char>& buffer = slots[0];
  survey.finish();
  if (!survey.limitFault().empty()) return fail(name + ": " + survey.limitFault());
  ends.finish(entry);
  columns.finish();

  StreamedText s;
  s.record.charset = charset.value_or(survey.likelyCharset());
  s.record.tabWidth = tabWidth;
  s.record.logoCharset = logoCharset;
  s.record.lineCount = static_cast<std::int32_t>(ends.lines());
  s.record.textBytes = static_cast<std::uint32_t>(written);
  s.record.hasHash = true;
  sha256_digest(&hash, SHA256_DIGEST_SIZE, s.record.hash.data());
  s.record.longestLine = columns.widest();
  s.firstInvalidLine = columns.firstInvalidLine();
  if (s.record.charset != measured) {
    // A text that is not UTF-8 is measured again in its own charset, from the output.
    TextColumns own(s.record.charset, tabWidth);
    for (std::uint64_t at = 0; at < written;) {
      auto got = out.readAt(textAt + at, buffer.data(), std::min<std::uint64_t>(buffer.size(), written - at));
      if (!got) return fail(got.error());
      if (*got == 0) return fail(name + ": the output ended early");
      own.add(std::string_view(buffer.data(), *got));
      at += *got;
    }
    own.finish();
    s.record.longestLine = own.widest();
    s.firstInvalidLine = own.firstInvalidLine();
  }

  // The index behind the text, then the block's header in its room.
  indexWritten = indexWritten && std::fwrite(entries.data(), 1, entries.size(), index.get()) == entries.size() &&
                 std::fflush(index.get()) == 0;
  if (!indexWritten) return fail(name + ": cannot keep the line index in a temporary file");
  if (auto padded = out.append(std::string((4 - out.size() % 4) % 4, '\0')); !padded) return fail(padded.error());
  std::rewind(index.get());
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), index.get());
    if (got == 0) break;
    if (auto appended = out.append(std::string_view(buffer.data(), got)); !appended) return fail(appended.error());
  }
  if (std::ferror(index.get())) return fail(name + ": cannot read the line index back");
  if (auto head = out.writeAt(blockAt, encodeRecordHeader(s.record)); !head) return fail(head.error());
  return s;
}

}  // namespace dolv
