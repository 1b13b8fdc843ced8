// The character sets a document's text can be written in. A program records
// the one its text uses; a program without that record is code page 437, as
// every program of the first version is.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace dolv::text {

enum class Charset : std::uint8_t { Cp437, Utf8, Cp1252, Latin1 };

// The name in messages: "UTF-8", "Windows-1252", "Latin-1", "code page 437".
std::string_view charsetName(Charset charset);
// The value of --charset= that names it: "utf-8", "cp1252", "latin1", "cp437".
std::string_view charsetOptionName(Charset charset);
// The charset an option value names (any letter case; also "utf8",
// "windows-1252", "iso-8859-1", "437"), or none.
std::optional<Charset> charsetFromName(std::string_view name);

}  // namespace dolv::text

namespace dolv {
using text::Charset;
}  // namespace dolv
