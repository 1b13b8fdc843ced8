// FileSystem on the real disk. Reads use pread, never mmap, so a program file
// that shrinks while it is viewed gives short reads instead of a crash.
// Output keeps the user's data safe: an overwrite of a regular file goes to a
// temporary file in the same directory (with the old permissions, less the
// set-user-ID and set-group-ID bits) that commit() syncs and renames over the
// target, so a failure leaves the old file and no temporary behind; a new
// file is written unnamed where the file system can (else as an overwrite)
// and named at commit, unless something has taken the name since; a file
// the user may not write is refused, as cp refuses it; a symbolic link is
// followed and its target replaced, the link kept; devices, FIFOs and other
// non-regular files are written directly and never renamed over; a failed
// append is truncated back, and a file it made is removed (one it made
// itself, being created exclusively).
#pragma once

#include "platform/file_system.h"

namespace dolv {

class PosixFileSystem : public FileSystem {
 public:
  Result<std::unique_ptr<RandomAccessFile>> openRead(const std::string& path) override;
  Result<std::vector<std::string>> readLines(const std::string& path) override;
  Result<std::unique_ptr<OutputFile>> openOutput(const std::string& path, OpenMode mode) override;
  bool fileExists(const std::string& path) override;
  bool directoryExists(const std::string& path) override;
  PathKind pathKind(const std::string& path) override;
  std::vector<DirectoryEntry> listDirectory(const std::string& path) override;
  std::string currentDirectory() override;
};

}  // namespace dolv
