// The program file as a container: the executable image, then the chain of
// attached blocks (glyph block, logo block, document block) and the document
// text to the end of the file. Opening it walks the chain once, checks every
// length and offset against the file size, and fills Document; a file whose
// blocks or index would make any later read leave the file, or a write leave
// lineIndex, is refused here, so the rest of the viewer can trust Document.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "document/document.h"
#include "platform/result.h"

namespace dolv {

class FileSystem;
class System;

// The reason given for a viewer without attached blocks (its file ends where
// its executable image ends). Callers tell it apart from damage by comparing.
inline constexpr char kNoDocumentAttached[] =
    "no document is attached to this program (dolv-attach makes a viewer with one)";

struct AttachedBlocks {
  std::uint64_t imageEnd = 0;            // offset of block 1
  std::string glyphBlock;                // block 1 content, behind its length field (validated)
  std::string logo;                      // block 2 content when its length is above 4, else empty
  Charset logoCharset = Charset::Cp437;  // the record's: UTF-8 or, as in every program until then, code page 437
};

// Opens the running program's own file (System::programImagePath) through the
// file system, sets doc.programPath to System::ownProgramPath and reads the
// chain as readAttached does. Fails with the open's reason, with
// kNoDocumentAttached, or with "the attached document is damaged (...)".
Result<AttachedBlocks> openAttached(FileSystem& fs, System& system, Document& doc);

// Reads the chain of an open program file. On success the file belongs to
// doc.programFile and Document holds the document block's values and index;
// on failure Document is left as it was, but for its index: empty.
Result<AttachedBlocks> readAttached(std::unique_ptr<RandomAccessFile> file, Document& doc);

// The length field of the block at `offset` (block k of the chain, which `k`
// only names in the reason): at least 4, and the block lies in the file.
Result<std::int32_t> blockLength(RandomAccessFile& file, std::uint64_t offset, int k);

// Hands the whole document text (textStart to the end of the file) to `sink`
// in pieces of at most 64 KB, unchanged: the viewer's output when standard
// output is not a terminal. Stops early, without a failure, when `sink`
// returns false (the output cannot take more).
inline constexpr std::size_t kTextPieceBytes = 64 * 1024;
Result<void> writeDocumentText(const Document& doc, const std::function<bool(std::string_view)>& sink);

}  // namespace dolv
