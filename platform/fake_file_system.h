// In-memory FileSystem for unit tests. Files live in a map by absolute path;
// directories are implied by the files in them and can be added on their own.
// Any path can be made to fail with a chosen reason. Writes become visible at
// commit, as with the real atomic overwrite; paths under /dev/ are devices
// whose bytes are recorded in `devices`.
#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/file_system.h"

namespace dolv {

class FakeFileSystem : public FileSystem {
 public:
  FakeFileSystem();

  void addFile(const std::string& path, std::string content);
  void addDirectory(const std::string& path);
  // Every open of `path` (read or write) fails with `reason`.
  void failOpen(const std::string& path, std::string reason);
  // `path` can be written but not read, as a file of mode 0200.
  void makeWriteOnly(const std::string& path) { writeOnly.insert(path); }
  // Writes to `path` fail with `reason` once `afterBytes` bytes were written.
  void failWrite(const std::string& path, std::string reason, std::size_t afterBytes = 0);
  // The commit of a write to `path` fails with `reason` (a sync that fails,
  // a name taken since the write began); nothing of the write is kept.
  void failCommit(const std::string& path, std::string reason) { commitFailures[path] = std::move(reason); }
  // Reads of `path`, from files opened before or after, fail with `reason`
  // once they reach beyond its first `afterBytes` bytes; with an empty reason
  // they end there, as in a file cut short while its size is still read.
  void failRead(const std::string& path, std::string reason, std::size_t afterBytes = 0);
  // Changes the content of a file that may already be open (a file that
  // shrinks or grows while it is read).
  void replaceContent(const std::string& path, std::string content);

  Result<std::unique_ptr<RandomAccessFile>> openRead(const std::string& path) override;
  Result<std::vector<std::string>> readLines(const std::string& path) override;
  bool fileExists(const std::string& path) override;
  bool directoryExists(const std::string& path) override;
  PathKind pathKind(const std::string& path) override;
  // A file's identity is its content's: a file made anew (an overwrite,
  // addFile) is another file, one appended to or changed in place the same.
  FileIdentity identify(const std::string& path) override;
  std::vector<DirectoryEntry> listDirectory(const std::string& path) override;
  std::string currentDirectory() override { return cwd; }

  std::map<std::string, std::shared_ptr<std::string>> files;
  std::set<std::string> directories;
  std::map<std::string, std::string> devices;  // bytes written to each device
  std::map<std::string, std::string> openFailures;
  std::map<std::string, std::string> commitFailures;
  std::set<std::string> writeOnly;
  struct IoFailure {
    std::string reason;
    std::size_t afterBytes = 0;
  };
  std::map<std::string, IoFailure> writeFailures;
  std::map<std::string, IoFailure> readFailures;
  std::string cwd = "/";
  int readsOpened = 0;  // openRead calls that succeeded

 protected:
  Result<std::unique_ptr<OutputFile>> openWriter(const std::string& path, OpenMode mode,
                                                 const FileIdentity* asked) override;
};

}  // namespace dolv
