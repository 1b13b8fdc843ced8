// FileSystem on the real disk. Reads use pread, never mmap, so a program file
// that shrinks while it is viewed gives short reads instead of a crash
// (platform/posix_random_access_file.h).
// Output keeps the user's data safe (platform/posix_output.cpp): an
// overwrite of a regular file goes to a temporary file in the same directory
// (with the old permissions, less the set-user-ID and set-group-ID bits) that
// commit() syncs and puts in the target's place, so a failure leaves the old
// file and no temporary behind; the commit replaces the file that was opened
// and no other, one put in its place meanwhile stays; a new file is written
// unnamed where the file system can (else as a temporary file) and named at
// commit, unless something has taken the name since; a file the user may
// not write is refused, as cp refuses it; a symbolic link is followed by the
// kernel and its target replaced, the link kept; a link that leads nowhere
// is refused, as cp refuses it; devices, FIFOs and other non-regular files
// are written directly and never renamed over; a failed append is
// truncated back, and a file it made is removed (one it made itself, being
// created exclusively).
#pragma once

#include "platform/file_system.h"

namespace dolv {

class PosixFileSystem : public FileSystem {
 public:
  Result<std::unique_ptr<RandomAccessFile>> openRead(const std::string& path) override;
  Result<std::vector<std::string>> readLines(const std::string& path) override;
  bool fileExists(const std::string& path) override;
  bool directoryExists(const std::string& path) override;
  PathKind pathKind(const std::string& path) override;
  FileIdentity identify(const std::string& path) override;
  std::vector<DirectoryEntry> listDirectory(const std::string& path) override;
  std::string currentDirectory() override;

 protected:
  Result<std::unique_ptr<OutputFile>> openWriter(const std::string& path, OpenMode mode,
                                                 const FileIdentity* asked) override;
};

}  // namespace dolv
