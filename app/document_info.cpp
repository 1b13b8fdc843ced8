/*
 * Answers two command-line requests, --info and --verify, with text on standard output and an exit
 * status. documentRequest recognises the argument, and answerDocumentRequest opens the document
 * into the viewer, then either lists its properties or hashes its text again and compares that
 * with the recorded SHA-256. Answers go out through answer(), whose result counts too: a status
 * that reports a finding is returned only once its text has been written.
 */
#include "app/document_info.h"

#include <nettle/sha2.h>

#include <array>
#include <cstdint>

#include "app/document_run.h"
#include "document/container.h"
#include "document/markers.h"
#include "text/charset.h"
#include "text/cp437.h"
#include "text/visible_text.h"

namespace dolv {
namespace {

using Hash = std::array<std::uint8_t, SHA256_DIGEST_SIZE>;

// Strips spaces only, not tabs or other blanks. "  ab " has its first other character at 2 and its
// last at 3, so 2 characters are kept; an empty or all-space field gives an empty string.
std::string trimmed(const std::string& text) {
  auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string hex(const Hash& hash) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : hash) {
    // High half first, so 0x4F becomes "4f" and each byte takes two digits.
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  return out;
}

// A field in the charset its program writes it in: code page 437 for a
// program without a record or a --cp437 one, else as typed (UTF-8).
std::string shown(const std::string& field, const Document& doc, bool utf8) {
  if (doc.charset != Charset::Cp437) return visibleName(field, utf8);
  std::string out;
  for (unsigned char c : field) appendGlyph(out, c, utf8);
  return out;
}

// Hashes the text piece by piece as writeDocumentText hands it over. A failed read returns its
// error before any digest is made, so a partial text never yields a hash.
Result<Hash> hashText(const Document& doc) {
  sha256_ctx context;
  sha256_init(&context);
  Result<void> read = writeDocumentText(doc, [&](std::string_view piece) {
    sha256_update(&context, piece.size(), reinterpret_cast<const std::uint8_t*>(piece.data()));
    return true;
  });
  if (!read) return fail(read.error());
  Hash hash;
  sha256_digest(&context, hash.size(), hash.data());
  return hash;
}

}  // namespace

// The request must be the sole argument and match exactly; with a second argument beside it the
// result is nullopt.
std::optional<DocumentRequest> documentRequest(const std::vector<std::string>& arguments) {
  if (arguments.size() != 1) return std::nullopt;
  if (arguments[0] == "--info") return DocumentRequest::Info;
  if (arguments[0] == "--verify") return DocumentRequest::Verify;
  return std::nullopt;
}

// Writes an answer to standard output; a write that fails is said on
// standard error, so a full disk never passes for an answer.
bool answer(Viewer& v, std::string_view text) {
  Result<void> written = v.system.writeStdout(text);
  // Closed output gets no message, but the caller still receives false.
  if (!written && written.error() != kOutputClosed) v.system.writeStderr("dolv: " + written.error() + "\n");
  return static_cast<bool>(written);
}

// --verify's status when it could not find out: neither "intact" (0), nor
// "changed" (1), nor "nothing recorded" (2).
constexpr int kVerifyFailed = 3;

int answerDocumentRequest(Viewer& v, DocumentRequest request) {
  AttachedContent content;
  if (Result<void> opened = openDocument(v, content); !opened) {
    v.system.writeStderr("dolv: " + opened.error() + "\n");
    // For --verify, 1 already means a changed text, so a document that cannot be opened needs its
    // own status.
    return request == DocumentRequest::Verify ? kVerifyFailed : 1;
  }
  const Document& doc = v.document;
  const bool utf8 = v.terminal.unicodeGlyphs();
  const std::string path = visibleName(v.system.ownProgramPath(), utf8);
  if (request == DocumentRequest::Info) {
    const IdentityMarkers markers = readIdentityMarkers();
    std::string out;
    out += "Title: " + shown(trimmed(markers.title), doc, utf8) + "\n";
    out += "Date: " + shown(trimmed(markers.date), doc, utf8) + "\n";
    out += "Lines: " + std::to_string(doc.lineCount) + "\n";
    out += "Bytes: " + std::to_string(documentLength(doc)) + "\n";
    out += "Widest line: " + std::to_string(doc.longestLine) + " columns\n";
    out += "Charset: " + std::string(text::charsetName(doc.charset)) +
           (doc.textBytes < 0 ? " (a program of the first version)" : "") + "\n";
    out += "SHA-256: " + (doc.hasTextHash ? hex(doc.textHash) : std::string("none recorded")) + "\n";
    return answer(v, out) ? 0 : 1;
  }
  // Must come before the comparison below, which means something only when a hash was recorded.
  if (!doc.hasTextHash) {
    return answer(v, path + ": no SHA-256 was recorded for this text, so it cannot be verified\n") ? 2 : kVerifyFailed;
  }
  auto hash = hashText(doc);
  if (!hash) {
    v.system.writeStderr("dolv: " + path + ": " + hash.error() + "\n");
    return kVerifyFailed;
  }
  if (*hash != doc.textHash) {
    return answer(v, path + ": the text changed after it was attached (its SHA-256 is not the one recorded)\n")
               ? 1
               : kVerifyFailed;
  }
  return answer(v, "intact\n") ? 0 : kVerifyFailed;
}

}  // namespace dolv
