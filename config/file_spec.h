// File names as users type them: EXTFSPEC turns a name (relative or
// absolute, "/" or "\" separators, "." and "..", any letter case, long names)
// into a full upper-case DOS file spec (drive, colon, backslash,
// directories, 8.3 name) and says whether it is valid and whether its drive and
// directory exist. Drive C: is the host's root directory and its current
// directory is the process's working directory; no other drive exists. The
// directories are checked on the host as typed (config/host_path), never by
// their 8.3 form, and the host path of that check is the one a caller writes.
#pragma once

#include <string>
#include <string_view>

namespace dolv {

class FileSystem;

// What EXTFSPEC says of a name, in the numbers the checker has always used.
enum class SpecStatus { Valid = 0, Invalid = -1, NoSuchDrive = 1, NoSuchDirectory = 2 };

struct FileSpec {
  std::string fullSpec;
  SpecStatus specStatus = SpecStatus::Valid;
  // The host path the name stands for: its directories as resolved (the
  // rest as typed where one is missing), then the existing entry of the
  // final name or that name as typed (letter case kept, not cut to 8.3); for
  // a name that ends in a directory, that directory. Empty for another drive
  // and for a check that stopped at an invalid character or part.
  std::string hostPath;
};

FileSpec EXTFSPEC(FileSystem& fs, std::string_view spec, std::string_view defaultExtension);
// True when `spec` holds a character that no file spec may hold (a control
// character, code 127, or one of "+,;<=>[]|): the first check of EXTFSPEC.
bool holdsInvalidCharacter(std::string_view spec);

// The file-system queries of the file-spec checker.
std::string currentDrive(FileSystem& fs);
std::string currentDirectory(FileSystem& fs, std::string_view drive);

}  // namespace dolv
