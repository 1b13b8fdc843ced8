#include "tools/text_stream.h"

#include <nettle/sha2.h>

#include <barrier>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "document/block_layout.h"
#include "document/document.h"

namespace dolv {
namespace {

constexpr std::size_t kStreamPieceBytes = 1 << 20;
constexpr std::size_t kEntryBufferBytes = 64 * 1024;
constexpr std::uint64_t kWritebackBytes = 32 << 20;  // the disk gets the text in steps of this size as it is written

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

Result<StreamedText> streamText(AtomicOutput& out, const NextPiece& next, std::optional<Charset> charset, int tabWidth,
                                const std::string& name) {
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

  std::vector<char> buffers[2] = {std::vector<char>(kStreamPieceBytes), std::vector<char>(kStreamPieceBytes)};
  std::string_view piece;  // the piece the consumers work on
  bool done = false;
  const std::function<void(std::string_view)> consumers[] = {
      [&](std::string_view p) { sha256_update(&hash, p.size(), reinterpret_cast<const std::uint8_t*>(p.data())); },
      [&](std::string_view p) {
        survey.add(p);
        if (survey.limitFault().empty()) ends.add(p, entry);
      },
      [&](std::string_view p) { columns.add(p); },
  };
  constexpr int kConsumers = sizeof consumers / sizeof consumers[0];
  std::barrier sync(kConsumers + 1);
  std::vector<std::jthread> threads;
  for (const auto& consume : consumers) {
    threads.emplace_back([&] {
      for (;;) {
        sync.arrive_and_wait();  // a piece is ready, or the end
        if (done) return;
        consume(piece);
        sync.arrive_and_wait();  // the piece is done with
      }
    });
  }

  Result<void> failure;
  std::uint64_t written = 0;
  auto read = next(buffers[0].data(), buffers[0].size());
  for (int turn = 0; read && *read > 0; turn ^= 1) {
    piece = std::string_view(buffers[turn].data(), *read);
    sync.arrive_and_wait();
    // While the consumers work: the piece to the output, the next one in.
    failure = out.append(piece);
    written += piece.size();
    if (written % kWritebackBytes < piece.size()) out.startWriteback();
    read = next(buffers[turn ^ 1].data(), buffers[turn ^ 1].size());
    sync.arrive_and_wait();
    if (!failure || !survey.limitFault().empty()) break;
  }
  done = true;
  sync.arrive_and_wait();
  threads.clear();
  if (!read) return fail(read.error());
  if (!failure) return fail(failure.error());
  survey.finish();
  if (!survey.limitFault().empty()) return fail(name + ": " + survey.limitFault());
  ends.finish(entry);
  columns.finish();

  StreamedText s;
  s.record.charset = charset.value_or(survey.likelyCharset());
  s.record.tabWidth = tabWidth;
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
      auto got = out.readAt(textAt + at, buffers[0].data(), std::min<std::uint64_t>(buffers[0].size(), written - at));
      if (!got) return fail(got.error());
      if (*got == 0) return fail(name + ": the output ended early");
      own.add(std::string_view(buffers[0].data(), *got));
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
    const std::size_t got = std::fread(buffers[0].data(), 1, buffers[0].size(), index.get());
    if (got == 0) break;
    if (auto appended = out.append(std::string_view(buffers[0].data(), got)); !appended) return fail(appended.error());
  }
  if (std::ferror(index.get())) return fail(name + ": cannot read the line index back");
  if (auto head = out.writeAt(blockAt, encodeRecordHeader(s.record)); !head) return fail(head.error());
  return s;
}

}  // namespace dolv
