// The check of the second form's record (block_layout.h, offset 56).
#pragma once

#include <cstdint>

namespace dolv {

// The check of a record of layout::kRecordHeaderBytes bytes at `record`,
// made from the bytes before its check field: the first 4 bytes of their
// SHA-256, read as a little-endian number.
std::uint32_t recordCheck(const char* record);

}  // namespace dolv
