// Every file the viewer touches goes through FileSystem: the program file it
// reads its document from, the init file, and the files and devices a copy
// writes. Paths here are host paths (Unix, `/`-separated); the DOS-style names
// users type are mapped onto them above this layer (config/host_path), so the
// mapping is the same for the real disk and for the in-memory fake.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace dolv {

// A file opened read-only for byte access at any position. Reads never fail
// past the end: they return fewer bytes (0 at or past the end).
class RandomAccessFile {
 public:
  RandomAccessFile() = default;
  RandomAccessFile(const RandomAccessFile&) = delete;
  RandomAccessFile& operator=(const RandomAccessFile&) = delete;
  virtual ~RandomAccessFile() = default;

  // Reads up to `count` bytes at byte `offset` (0-based) into `buffer`; returns
  // how many were read. A read error is reported as a reason.
  virtual Result<std::size_t> readAt(std::uint64_t offset, void* buffer, std::size_t count) = 0;
  // The file's size in bytes as it is now.
  virtual std::uint64_t size() = 0;
  // The `count` bytes at `offset` mapped read-only for as long as the file is
  // open, or nullptr where the file is not mapped (the caller reads them).
  // Only for a file that cannot shrink while it is open: the viewer's own
  // running program, which the system keeps from being written.
  virtual const void* map(std::uint64_t offset, std::size_t count) {
    (void)offset;
    (void)count;
    return nullptr;
  }
};

// A destination being written. Nothing is final until commit(): an overwrite
// writes a temporary file that commit renames over the target (a new file
// may be written unnamed and named by commit); an object
// destroyed without a successful commit leaves the target as it was (the
// temporary removed, an append truncated back).
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  virtual ~OutputFile() = default;

  virtual Result<void> write(std::string_view bytes) = 0;
  virtual Result<void> commit() = 0;
  // Writes up to `count` bytes of `source` from byte `offset` on: fewer only
  // where the source ends first as its size says when the copy starts. A
  // failed read fails the copy with the read's reason, a source that ends
  // sooner (cut short while it is copied) with kSourceEndedEarly, and a
  // failed write as write() does; a failed copy is not to be committed. Here
  // the bytes pass through a buffer; a real disk may copy them within the kernel.
  virtual Result<void> copyFrom(RandomAccessFile& source, std::uint64_t offset, std::uint64_t count);

  static constexpr const char* kSourceEndedEarly = "the file copied from ended early";

 protected:
  // Of `count` bytes from `offset` on, how many the source holds now.
  static std::uint64_t bytesHeld(RandomAccessFile& source, std::uint64_t offset, std::uint64_t count);
  // Exactly `count` bytes from `offset` on, or a failure.
  Result<void> copyThroughBuffer(RandomAccessFile& source, std::uint64_t offset, std::uint64_t count);
};

enum class OpenMode {
  Overwrite,  // create, or replace an existing file atomically
  Append,     // append, creating the file when it is missing
};

// Which file a path names, symbolic links followed. Two looks that give the
// same identity saw the same file: one replaced in between (by another file,
// or by a link to another) shows as a change.
struct FileIdentity {
  bool exists = false;  // something is there: nothing else is set without it
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct DirectoryEntry {
  std::string name;
  bool isDirectory = false;  // the entry itself is a directory
  bool isLink = false;       // a symbolic link, not followed (ask directoryExists)
};

class FileSystem {
 public:
  FileSystem() = default;
  FileSystem(const FileSystem&) = delete;
  FileSystem& operator=(const FileSystem&) = delete;
  virtual ~FileSystem() = default;

  // Opens a file for byte reads; the reason names the path and the cause.
  virtual Result<std::unique_ptr<RandomAccessFile>> openRead(const std::string& path) = 0;
  // Reads a text file as lines (without their line ends; a final line without
  // a line end counts; a CR before the LF is removed).
  virtual Result<std::vector<std::string>> readLines(const std::string& path) = 0;
  // Opens a destination for writing. Regular files follow `mode` (an
  // overwrite is atomic and keeps the old permissions, less set-user-ID and
  // set-group-ID; a read-only file is refused; an append makes a missing
  // file exclusively); devices, FIFOs and other non-regular files are
  // written directly. A symbolic link is followed to the file it names,
  // which is written and the link kept; a link that names nothing is
  // refused (kDanglingLink): no file is made where it points.
  Result<std::unique_ptr<OutputFile>> openOutput(const std::string& path, OpenMode mode) {
    return openWriter(path, mode, nullptr);
  }
  // The same, only to the file `asked` describes (the one the user was
  // asked about, or nothing there): when the path names another file now,
  // or none, or one where there was none, nothing is opened and the
  // failure is kChangedSinceAsked. An overwrite checks once more as it
  // replaces the file.
  Result<std::unique_ptr<OutputFile>> openOutput(const std::string& path, OpenMode mode, const FileIdentity& asked) {
    return openWriter(path, mode, &asked);
  }
  static constexpr const char* kDanglingLink = "not writing through dangling symlink";
  static constexpr const char* kChangedSinceAsked = "another file has taken its place since it was asked about";

  // True when the path names a regular file that can be opened for reading.
  virtual bool fileExists(const std::string& path) = 0;
  // True when the path names a directory.
  virtual bool directoryExists(const std::string& path) = 0;
  // What is at the path, symbolic links followed: nothing, a directory, or
  // a file of any other kind, readable or not.
  enum class PathKind { Missing, Directory, File };
  virtual PathKind pathKind(const std::string& path) = 0;
  // Which file is at the path now (links followed).
  virtual FileIdentity identify(const std::string& path) = 0;
  // The entries of a directory (without "." and ".."); empty on an error.
  virtual std::vector<DirectoryEntry> listDirectory(const std::string& path) = 0;
  // The working directory as an absolute host path ("/" for the root).
  virtual std::string currentDirectory() = 0;

 protected:
  // openOutput; `asked` is null where no question was asked.
  virtual Result<std::unique_ptr<OutputFile>> openWriter(const std::string& path, OpenMode mode,
                                                         const FileIdentity* asked) = 0;
};

}  // namespace dolv
