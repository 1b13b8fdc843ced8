// File names as users type them: EXTFSPEC turns a name (relative or
// absolute, "/" or "\" separators, "." and "..", any letter case, long names)
// into a full upper-case DOS file spec (drive, colon, backslash,
// directories, 8.3 name) and says whether it is valid and whether its drive and
// directory exist. Drive C: is the host's root directory and its current
// directory is the process's working directory; no other drive exists. DOS
// names are resolved on the host component by component, an exact match
// first, then a case-insensitive one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dolv {

class FileSystem;

struct FileSpec {
  std::string fullSpec;
  std::int16_t specStatus = 0;  // 0 valid; -1 invalid; 1 no such drive; 2 no such directory
};

FileSpec EXTFSPEC(FileSystem& fs, std::string_view spec, std::string_view defaultExtension);

// The file-system queries of the file-spec checker, on DOS names.
bool fileExists(FileSystem& fs, std::string_view name);
// The first i for which fileExists(directories[i] + name) holds, or npos.
// Each directory is resolved once, and of directories that are one host
// directory by other names only the first is looked in.
std::size_t firstDirectoryHolding(FileSystem& fs, const std::vector<std::string>& directories, std::string_view name);
std::string currentDrive(FileSystem& fs);
std::string currentDirectory(FileSystem& fs, std::string_view drive);
bool directoryExists(FileSystem& fs, std::string_view path);

// The host path for a DOS name: each existing component is matched exactly,
// then without regard to case. When the file itself does not exist yet, its
// name is `typedName`'s last component as the user typed it (letter case
// kept, not cut to 8.3), in the directory the file spec names. Empty when
// the directory part cannot be resolved.
std::string hostPath(FileSystem& fs, std::string_view fullSpec, std::string_view typedName = {});

}  // namespace dolv
