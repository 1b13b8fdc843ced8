// The few host file operations dolv-attach needs: whole-file reads and the
// atomic replacement of its output (a temporary file in the output's
// directory, synced, then renamed over it), so a failed or interrupted run
// leaves the old output as it was and no temporary file behind.
#pragma once

#include <memory>
#include <string>

#include "platform/file_system.h"
#include "platform/result.h"

namespace dolv {

// The whole file; the reason names the path and the cause.
Result<std::string> readWholeFile(const std::string& path);
// The modification time of a file as seconds since the epoch, or -1.
long long modificationTime(const std::string& path);
// Writes `bytes` to `path` atomically with mode 0755 & ~umask. A symbolic
// link is followed and its target replaced.
Result<void> writeExecutableAtomically(const std::string& path, const std::string& bytes);
// The directory of the running program (from /proc/self/exe), or empty.
std::string ownDirectory();
// A RandomAccessFile on a host path, for the test viewer.
Result<std::unique_ptr<RandomAccessFile>> openHostFile(const std::string& path);

}  // namespace dolv
