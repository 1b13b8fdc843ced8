// Host names for the names users type. Drive C: is the host's root directory
// and its current directory is the process's working directory. A typed name
// is resolved on the host directory by directory: each is the entry of
// exactly that name, else the only directory whose name matches it without
// regard to letter case (A to Z); none, or several such and no exact one,
// leave the name unresolved. A short form never stands for a longer name, so
// the path checked is the path written. The init file is looked for along a
// search path under its name as given and that name in lower case.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dolv {

class FileSystem;

// `name` in directory `directory` ("/" or a path without a trailing "/").
std::string joinHostPath(const std::string& directory, std::string_view name);

// The name of the entry of host directory `directory` that `name` stands
// for: `name` itself when it exists, else the only entry that matches it
// without regard to letter case (only directories count when `directoryOnly`).
// Nothing when there is none or more than one.
std::optional<std::string> matchEntry(FileSystem& fs, const std::string& directory, std::string_view name,
                                      bool directoryOnly);

// A host directory reached from the root through typed components.
struct HostDirectory {
  std::string path;    // resolved components in their host spelling, the rest as typed
  bool found = false;  // every component resolved to a directory
};
HostDirectory resolveDirectory(FileSystem& fs, const std::vector<std::string>& components);

// The first of `directories` (host paths; "" is the working directory) that
// holds a file `name` that can be read, under `name` or `name` in lower case,
// as a host path; empty when none does.
std::string findAlongSearchPath(FileSystem& fs, std::span<const std::string_view> directories, std::string_view name);

}  // namespace dolv
