#include "config/file_spec.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "config/case_fold.h"
#include "platform/file_system.h"

namespace dolv {
namespace {

// The one drive there is: the host's root directory.
constexpr char kDrive = 'C';
constexpr std::string_view kInvalidCharacters = "\"+,;<=>[]|";

bool isInvalid(unsigned char c) { return c < 32 || c == 127 || kInvalidCharacters.find(static_cast<char>(c)) != std::string_view::npos; }

bool hasWildcards(std::string_view name) {
  for (char c : name)
    if (c == '*' || c == '?') return true;
  return false;
}

// True when `name` folds to `folded` (already folded), byte by byte.
bool foldsTo(std::string_view name, std::string_view folded) {
  if (name.size() != folded.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (foldByte(static_cast<std::uint8_t>(name[i])) != static_cast<std::uint8_t>(folded[i])) return false;
  return true;
}

// A name is used up to its first NUL, as the file services read it.
std::string_view untilNul(std::string_view name) { return name.substr(0, name.find('\0')); }

// The 8.3 form of one component: at most 8 characters before the first dot
// and 3 after it; without a dot the first 8.
std::string shortForm(std::string_view component) {
  auto dot = component.find('.');
  if (dot == std::string_view::npos) return std::string(component.substr(0, 8));
  return std::string(component.substr(0, std::min<std::size_t>(dot, 8))) + "." +
         std::string(component.substr(dot + 1, 3));
}

// True when `name` (a host or typed name) is what the DOS component `dos`
// stands for: same 8.3 form after folding, where "README." (no extension)
// stands for README.
bool sameDosName(std::string_view name, std::string_view dos) {
  std::string a = shortForm(foldCase(name));
  std::string b = foldCase(dos);
  if (!b.empty() && b.back() == '.' && a.find('.') == std::string::npos) b.pop_back();
  return a == b;
}

std::string join(const std::string& directory, std::string_view name) {
  std::string path;
  path.reserve(directory.size() + 1 + name.size());
  path = directory;
  if (path != "/") path += '/';
  path += name;
  return path;
}

std::string parentOf(const std::string& host) {
  auto slash = host.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? "/" : host.substr(0, slash);
}

enum class Lookup {
  Name,       // exact, then without regard to letter case
  Directory,  // as Name, then the one directory whose 8.3 form is the name
};

// An entry found by findEntry. `readableFile` is set when the exact name was
// found as a file that can be read, so no one needs to ask again.
struct Match {
  std::string name;
  bool isDirectory = false;
  bool isLink = false;
  bool readableFile = false;

  Match() = default;
  Match(std::string n, bool directory, bool link = false, bool readable = false)
      : name(std::move(n)), isDirectory(directory), isLink(link), readableFile(readable) {}
  Match(const DirectoryEntry& e) : name(e.name), isDirectory(e.isDirectory), isLink(e.isLink) {}
};

// Every name that folds to `folded` (each byte replaced by any byte that
// folds to it), or nothing when there would be more than `limit`.
std::vector<std::string> namesFoldingTo(const std::string& folded, std::size_t limit) {
  static const auto preimages = [] {
    std::array<std::string, 256> p;
    for (int b = 0; b < 256; ++b) p[foldByte(static_cast<std::uint8_t>(b))] += static_cast<char>(b);
    return p;
  }();
  std::size_t count = 1;
  for (char c : folded) {
    count *= preimages[static_cast<std::uint8_t>(c)].size();
    if (count == 0 || count > limit) return {};
  }
  std::vector<std::string> names(1);
  for (char c : folded) {
    std::vector<std::string> longer;
    longer.reserve(names.size() * preimages[static_cast<std::uint8_t>(c)].size());
    for (const auto& n : names)
      for (char b : preimages[static_cast<std::uint8_t>(c)]) longer.push_back(n + b);
    names = std::move(longer);
  }
  return names;
}

// The entries of `directory` whose names fold to the folded `name`: in a
// large directory each such name is asked for (a name of eight letters has
// 256 spellings at most), elsewhere the entries of its length are read.
std::vector<DirectoryEntry> caseBlindCandidates(FileSystem& fs, const std::string& directory, const std::string& name,
                                                bool large) {
  constexpr std::size_t kMostSpellings = 256;
  if (large) {
    std::vector<std::string> spellings = namesFoldingTo(foldCase(name), kMostSpellings);
    if (!spellings.empty()) return fs.entriesNamed(directory, spellings);
  }
  return fs.listDirectory(directory, name.size());
}

// The entry of host directory `directory` that the DOS or typed component
// `name` names. Exact match first, then a case-insensitive one (the
// smallest, so the answer does not depend on the listing order). A name
// ending in a single dot also matches without that dot. For directories an
// 8.3 name further matches the one directory it is the short form of; two
// candidates make it ambiguous and nothing matches.
std::optional<Match> findEntry(FileSystem& fs, const std::string& directory, std::string_view name, Lookup lookup,
                               bool large = false) {
  std::string bare(name);
  if (bare.size() > 1 && bare.back() == '.' && bare != "..") bare.pop_back();
  // The exact name costs one query; the directory is read only without it
  // (the search for an init file along PATH meets directories of thousands).
  const std::string typed(name);
  for (const std::string* exact : {&typed, static_cast<const std::string*>(&bare)}) {
    if (exact->empty() || *exact == "." || *exact == "..") continue;
    if (exact == &bare && bare == typed) break;
    switch (fs.pathKind(join(directory, *exact))) {
      case FileSystem::PathKind::Directory:
        return Match{*exact, true};
      case FileSystem::PathKind::ReadableFile:
        return Match{*exact, false, false, true};
      case FileSystem::PathKind::Neither:
        break;
    }
  }
  // Names are matched without regard to case among entries of their length
  // only; a directory's 8.3 short forms need every entry.
  std::vector<DirectoryEntry> entries;
  if (lookup == Lookup::Directory) {
    entries = fs.listDirectory(directory);
  } else if (bare.size() == name.size()) {
    entries = caseBlindCandidates(fs, directory, typed, large);
  } else {
    entries = fs.listDirectory(directory, name.size());
    std::vector<DirectoryEntry> more = fs.listDirectory(directory, bare.size());
    entries.insert(entries.end(), more.begin(), more.end());
  }
  for (const auto& e : entries)
    if (e.name == name || e.name == bare) return e;
  std::optional<Match> folded;
  const std::string foldedName = foldCase(name);
  const std::string foldedBare = foldCase(bare);
  for (const auto& e : entries) {
    if ((foldsTo(e.name, foldedName) || foldsTo(e.name, foldedBare)) && (!folded || e.name < folded->name)) folded = e;
  }
  if (folded && folded->isLink) folded->isDirectory = fs.directoryExists(join(directory, folded->name));
  if (folded || lookup != Lookup::Directory) return folded;
  if (shortForm(foldedName) != foldedName) return std::nullopt;  // a long name stands only for itself
  std::optional<Match> only;
  for (const auto& e : entries) {
    if (!sameDosName(e.name, foldedName)) continue;
    if (!e.isDirectory && !(e.isLink && fs.directoryExists(join(directory, e.name)))) continue;
    if (only) return std::nullopt;
    only = e;
    only->isDirectory = true;
  }
  return only;
}

// A DOS path split into its host base directory (the root, or the working
// directory for a relative path) and its components. Nothing for a drive
// other than C: or an empty component inside the path; a trailing separator
// leaves a last empty component.
struct SplitPath {
  std::string base;
  std::vector<std::string> parts;
};

std::optional<SplitPath> splitDosPath(FileSystem& fs, std::string_view path) {
  std::string s(untilNul(path));
  std::replace(s.begin(), s.end(), '/', '\\');
  if (s.size() >= 2 && s[1] == ':') {
    if (foldByte(static_cast<std::uint8_t>(s[0])) != kDrive) return std::nullopt;
    s.erase(0, 2);
  }
  SplitPath out;
  if (!s.empty() && s[0] == '\\') {
    out.base = "/";
    s.erase(0, 1);
  } else {
    out.base = fs.currentDirectory();
    if (out.base.empty()) return std::nullopt;
  }
  if (s.empty()) return out;
  std::size_t start = 0;
  while (true) {
    auto sep = s.find('\\', start);
    std::string part = s.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
    if (sep == std::string::npos) {
      out.parts.push_back(part);
      break;
    }
    if (part.empty()) return std::nullopt;
    out.parts.push_back(part);
    start = sep + 1;
  }
  return out;
}

// The host directory reached from `base` through `parts` ("." stays, ".."
// goes up); nothing when a component is missing or not a directory.
// The host path of the components as typed, when the host can take them
// so: "." and ".." are taken by name, so they go step by step.
std::optional<std::string> exactPath(const std::string& host, const std::vector<std::string>& parts, std::size_t count) {
  if (std::any_of(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(count),
                  [](const std::string& p) { return p.empty() || p == "." || p == ".."; }))
    return std::nullopt;
  std::string whole = host;
  for (std::size_t i = 0; i < count; ++i) whole = join(whole, parts[i]);
  return whole;
}

std::optional<std::string> resolveDirectories(FileSystem& fs, std::string host, const std::vector<std::string>& parts,
                                              std::size_t count) {
  // Every component there as typed is the usual answer: one look at the
  // whole path.
  if (count > 1) {
    std::optional<std::string> whole = exactPath(host, parts, count);
    if (whole && fs.pathKind(*whole) == FileSystem::PathKind::Directory) return whole;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& part = parts[i];
    if (part == ".") continue;
    if (part == "..") {
      if (host == "/") return std::nullopt;
      host = parentOf(host);
      continue;
    }
    // The exact name is the usual answer, and its path is the next host.
    std::string exact = join(host, part);
    if (!part.empty() && fs.pathKind(exact) == FileSystem::PathKind::Directory) {
      host = std::move(exact);
      continue;
    }
    auto entry = findEntry(fs, host, part, Lookup::Directory);
    if (!entry || !entry->isDirectory) return std::nullopt;
    host = join(host, entry->name);
  }
  return host;
}

// The last component of a typed name ("sub\Notes.txt" gives Notes.txt).
std::string lastTypedComponent(std::string_view typed) {
  typed = untilNul(typed);
  if (typed.size() >= 2 && typed[1] == ':') typed.remove_prefix(2);
  auto sep = typed.find_last_of("/\\");
  return std::string(sep == std::string_view::npos ? typed : typed.substr(sep + 1));
}

bool driveExists(char drive) { return drive == kDrive; }

// The position (1-based) of `c` in `s`, 0 when it is not there.
std::size_t position(const std::string& s, char c) {
  auto p = s.find(c);
  return p == std::string::npos ? 0 : p + 1;
}

}  // namespace

FileSpec EXTFSPEC(FileSystem& fs, std::string_view spec, std::string_view defaultExtension) {
  FileSpec result;
  std::string s = foldCase(spec);
  std::string x = foldCase(defaultExtension);
  std::string& full = result.fullSpec;
  std::int16_t& status = result.specStatus;
  if (s.empty()) status = -1;

  x = !x.empty() && x[0] == '.' ? x.substr(1, 3) : x.substr(0, 3);

  for (char& c : s) {
    if (isInvalid(static_cast<unsigned char>(c))) status = -1;
    if (c == '/') c = '\\';
  }
  if (status == -1) return result;

  std::string drive;
  std::size_t colon = position(s, ':');
  if (colon == 0) {
    drive = currentDrive(fs);
  } else if (colon == 2) {
    drive = s.substr(0, 1);
    s.erase(0, 2);
    // Selecting a drive that does not exist leaves the current one: that is
    // how a missing drive shows, and the current drive is the same after.
    if (drive != currentDrive(fs) && !driveExists(drive[0])) status = 1;
  } else {
    status = -1;
  }
  if (position(s, ':') != 0) status = -1;
  full = drive + ":\\";
  if (status == -1) return result;

  if (!s.empty() && s[0] == '\\') {
    s.erase(0, 1);
  } else if (status == 0) {
    std::string current = currentDirectory(fs, drive);
    if (current.size() > 1) full += current.substr(1) + "\\";
  }

  std::size_t p = 0;
  do {
    if (s == "." || s == "..") s += "\\";
    p = position(s, '\\');
    if (p == 1) {
      status = -1;
    } else if (p > 0) {
      std::string component = s.substr(0, p - 1);
      s.erase(0, p);
      if (component == "..") {
        if (full.size() > 3) {
          full.pop_back();
          while (!full.empty() && full.back() != '\\') full.pop_back();
        } else {
          status = -1;
        }
      } else if (component != ".") {
        full += shortForm(component) + "\\";
      }
    }
  } while (p > 0 && status == 0);
  if (status == -1) return result;

  if (std::size_t dot = position(s, '.'); dot != 0) {
    std::string name = s.substr(0, std::min<std::size_t>(dot - 1, 8));
    std::string extension = s.substr(dot, 3);
    if (extension.find('.') != std::string::npos) status = -1;
    s = name + "." + extension;
  } else {
    s = s.substr(0, 8);
  }

  auto directoryMissing = [&] { return full.size() > 3 && !directoryExists(fs, full.substr(0, full.size() - 1)); };
  if (s.empty()) {
    if (directoryMissing()) status = 2;
    full += "*.*";
    return result;
  }
  const std::string extension = s.find('.') == std::string::npos ? "." + x : "";
  if (status != 0) {
    full += s + extension;
    return result;
  }
  if (directoryExists(fs, full + s)) {
    full += s + "\\*.*";
    return result;
  }
  if (directoryMissing()) status = 2;
  full += s + extension;
  return result;
}

namespace {

// True when host directory `directory` holds the DOS component `name` as a
// file that can be read.
bool holdsFile(FileSystem& fs, const std::string& directory, std::string_view name, bool large = false) {
  auto entry = findEntry(fs, directory, name, Lookup::Name, large);
  if (!entry || entry->isDirectory) return false;
  return entry->readableFile || fs.fileExists(join(directory, entry->name));
}

}  // namespace

// Host names may be longer than a DOS buffer; they are not cut to 79
// characters, or a long path would seem not to exist and a copy would
// overwrite it without asking.
bool fileExists(FileSystem& fs, std::string_view name) {
  name = untilNul(name);
  if (name.empty() || hasWildcards(name)) return false;
  auto split = splitDosPath(fs, name);
  if (!split || split->parts.empty()) return false;
  const std::string& last = split->parts.back();
  if (last.empty() || last == "." || last == "..") return false;
  auto directory = resolveDirectories(fs, split->base, split->parts, split->parts.size() - 1);
  if (!directory) return false;
  return holdsFile(fs, *directory, last);
}

std::size_t firstDirectoryHolding(FileSystem& fs, const std::vector<std::string>& directories, std::string_view name) {
  name = untilNul(name);
  if (name.empty() || name == "." || name == ".." || hasWildcards(name)) return std::string::npos;
  if (name.find_first_of("\\/:") != std::string_view::npos) {
    // A name with a directory or drive of its own: each one asked in full.
    for (std::size_t i = 0; i < directories.size(); ++i)
      if (fileExists(fs, directories[i] + std::string(name))) return i;
    return std::string::npos;
  }
  // Directory i and the name split as directory i + name would be: the
  // directory's components, then the name.
  std::vector<std::string> tried;
  tried.reserve(directories.size());
  for (std::size_t i = 0; i < directories.size(); ++i) {
    const std::string& directory = directories[i];
    if (hasWildcards(directory)) continue;
    if (directory.find('\0') != std::string::npos ||
        (!directory.empty() && directory.back() != '\\' && directory.back() != '/')) {
      if (fileExists(fs, directory + std::string(name))) return i;
      continue;
    }
    auto split = splitDosPath(fs, directory);
    if (!split) continue;
    std::vector<std::string>& parts = split->parts;
    if (!parts.empty() && parts.back().empty()) parts.pop_back();
    // The directory as typed is the usual answer, and one look at it tells
    // all the search needs.
    std::optional<std::string> host = exactPath(split->base, parts, parts.size());
    FileSystem::DirectoryFacts facts;
    if (host) facts = fs.directoryFacts(*host);
    if (!facts.isDirectory) {
      host = resolveDirectories(fs, std::move(split->base), parts, parts.size());
      if (!host) continue;
      facts = fs.directoryFacts(*host);
      if (!facts.isDirectory) continue;
    }
    // A directory named twice (PATH often repeats one, and /bin is often
    // /usr/bin by another name) cannot answer differently the second time,
    // and reading a large one costs the start of the viewer.
    if (std::find(tried.begin(), tried.end(), facts.key) != tried.end()) continue;
    tried.push_back(std::move(facts.key));
    if (holdsFile(fs, *host, name, facts.large)) return i;
  }
  return std::string::npos;
}

std::string currentDrive(FileSystem&) { return std::string(1, kDrive); }

std::string currentDirectory(FileSystem& fs, std::string_view drive) {
  if (!drive.empty() && (static_cast<unsigned char>(drive[0]) & 31) != (kDrive & 31)) return {};
  std::string host = fs.currentDirectory();
  if (host.empty() || host[0] != '/') return {};
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  std::replace(host.begin(), host.end(), '/', '\\');
  return host;
}

bool directoryExists(FileSystem& fs, std::string_view path) {
  path = untilNul(path);
  if (path.empty() || hasWildcards(path)) return false;
  if (path == "\\" || path == "/") return true;
  if ((path.size() == 2 && path[1] == ':') || (path.size() == 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')))
    return driveExists(static_cast<char>(foldByte(static_cast<std::uint8_t>(path[0]))));
  auto split = splitDosPath(fs, path);
  if (!split) return false;
  std::vector<std::string>& parts = split->parts;
  if (!parts.empty() && parts.back().empty()) parts.pop_back();
  auto host = resolveDirectories(fs, split->base, parts, parts.size());
  return host && fs.directoryExists(*host);
}

std::string hostPath(FileSystem& fs, std::string_view fullSpec, std::string_view typedName) {
  auto split = splitDosPath(fs, fullSpec);
  if (!split) return {};
  std::vector<std::string>& parts = split->parts;
  if (!parts.empty() && parts.back().empty()) parts.pop_back();
  if (parts.empty()) return split->base;
  const std::string last = parts.back();
  if (last == "." || last == "..") return resolveDirectories(fs, split->base, parts, parts.size()).value_or("");
  if (hasWildcards(last)) return {};
  auto directory = resolveDirectories(fs, split->base, parts, parts.size() - 1);
  if (!directory) return {};

  // The name as the user typed it stands for the file when its 8.3 form is
  // the last component of the full name; a new file gets that name, letter
  // case and length kept. Only exact and case-insensitive matches count for it, so a new
  // long name never lands on another file with the same 8.3 form.
  std::string typed = lastTypedComponent(typedName);
  if (!typed.empty() && typed != "." && typed != ".." && !hasWildcards(typed) && sameDosName(typed, last)) {
    auto entry = findEntry(fs, *directory, typed, Lookup::Name);
    return join(*directory, entry ? entry->name : typed);
  }
  if (auto entry = findEntry(fs, *directory, last, Lookup::Directory)) return join(*directory, entry->name);
  std::string bare = last;
  if (bare.size() > 1 && bare.back() == '.') bare.pop_back();
  return join(*directory, bare);
}

}  // namespace dolv
