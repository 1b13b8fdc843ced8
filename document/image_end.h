// Where the executable image of the program file ends, which is where the
// attached blocks begin. Two formats are known: MZ (the load module size from
// its header) and ELF (the furthest byte that any header, table, segment or
// section with file contents claims). Nothing past the file is ever read and
// an image that claims to end past the file is refused.
#pragma once

#include <cstdint>

#include "platform/result.h"

namespace dolv {

class RandomAccessFile;

// The load module size of an MZ header: P x 512 when B is 0, else
// (P - 1) x 512 + B (B bytes in the last page, P pages). May be negative for a
// damaged header (P = 0, B > 0).
std::int64_t mzLoadModuleSize(std::uint16_t lastPageBytes, std::uint16_t pages);

// The end offset of the executable image. Fails, with the reason, for a file
// that is neither MZ nor ELF, for damaged ELF headers or tables, and for an
// image that would end past the end of the file.
Result<std::uint64_t> imageEnd(RandomAccessFile& file);

}  // namespace dolv
