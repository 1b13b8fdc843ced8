#include "config/file_spec.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "config/case_fold.h"
#include "config/host_path.h"
#include "platform/file_system.h"

namespace dolv {
namespace {

// The one drive there is: the host's root directory.
constexpr char kDrive = 'C';
constexpr std::string_view kInvalidCharacters = "\"+,;<=>[]|";

bool isInvalid(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 32 || byte == 127 || kInvalidCharacters.find(c) != std::string_view::npos;
}

bool hasWildcards(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

// The 8.3 form of one component: at most 8 characters before the first dot
// and 3 after it; without a dot the first 8.
std::string shortForm(std::string_view component) {
  auto dot = component.find('.');
  if (dot == std::string_view::npos) return std::string(component.substr(0, 8));
  return std::string(component.substr(0, std::min<std::size_t>(dot, 8))) + "." +
         std::string(component.substr(dot + 1, 3));
}

bool driveExists(char drive) { return drive == kDrive; }

// The position (1-based) of `c` in `s`, 0 when it is not there.
std::size_t position(const std::string& s, char c) {
  auto p = s.find(c);
  return p == std::string::npos ? 0 : p + 1;
}

// The working directory without a trailing "/"; empty when it is not an
// absolute path.
std::string workingDirectory(FileSystem& fs) {
  std::string host = fs.currentDirectory();
  if (host.empty() || host[0] != '/') return {};
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  return host;
}

std::vector<std::string> componentsOf(const std::string& host) {
  std::vector<std::string> parts;
  for (std::size_t start = 1; start < host.size();) {
    auto slash = host.find('/', start);
    if (slash == std::string::npos) slash = host.size();
    parts.push_back(host.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

}  // namespace

FileSpec EXTFSPEC(FileSystem& fs, std::string_view spec, std::string_view defaultExtension) {
  FileSpec result;
  std::string s = foldCase(spec);
  // The same text unfolded, cut in step with `s`: the host names as typed.
  std::string t(spec);
  std::string x = foldCase(defaultExtension);
  std::string& full = result.fullSpec;
  SpecStatus& status = result.specStatus;
  if (s.empty()) status = SpecStatus::Invalid;

  x = !x.empty() && x[0] == '.' ? x.substr(1, 3) : x.substr(0, 3);

  for (std::size_t i = 0; i < s.size(); ++i) {
    if (isInvalid(s[i])) status = SpecStatus::Invalid;
    if (s[i] == '/') s[i] = t[i] = '\\';
  }
  if (status == SpecStatus::Invalid) return result;

  std::string drive;
  std::size_t colon = position(s, ':');
  if (colon == 0) {
    drive = currentDrive(fs);
  } else if (colon == 2) {
    drive = s.substr(0, 1);
    s.erase(0, 2);
    t.erase(0, 2);
    // Selecting a drive that does not exist leaves the current one: that is
    // how a missing drive shows, and the current drive is the same after.
    if (drive != currentDrive(fs) && !driveExists(drive[0])) status = SpecStatus::NoSuchDrive;
  } else {
    status = SpecStatus::Invalid;
  }
  if (position(s, ':') != 0) status = SpecStatus::Invalid;
  full = drive + ":\\";
  if (status == SpecStatus::Invalid) return result;

  // The host directory's components, in step with those of `full`.
  std::vector<std::string> directories;
  if (!s.empty() && s[0] == '\\') {
    s.erase(0, 1);
    t.erase(0, 1);
  } else if (status == SpecStatus::Valid) {
    const std::string current = currentDirectory(fs, drive);
    if (current.size() > 1) full += current.substr(1) + "\\";
    // Split as the host splits it: a host name may hold a backslash.
    directories = componentsOf(workingDirectory(fs));
  }

  std::size_t p = 0;
  do {
    if (s == "." || s == "..") {
      s += "\\";
      t += "\\";
    }
    p = position(s, '\\');
    if (p == 1) {
      status = SpecStatus::Invalid;
    } else if (p > 0) {
      std::string component = s.substr(0, p - 1);
      std::string typed = t.substr(0, p - 1);
      s.erase(0, p);
      t.erase(0, p);
      if (component == "..") {
        if (full.size() > 3) {
          full.pop_back();
          while (!full.empty() && full.back() != '\\') full.pop_back();
          if (!directories.empty()) directories.pop_back();
        } else {
          status = SpecStatus::Invalid;
        }
      } else if (component != ".") {
        full += shortForm(component) + "\\";
        directories.push_back(std::move(typed));
      }
    }
  } while (p > 0 && status == SpecStatus::Valid);
  if (status == SpecStatus::Invalid) return result;

  // The directory is looked for on drive C only; another drive has none.
  const bool onDriveC = status == SpecStatus::Valid;
  HostDirectory directory;
  if (onDriveC) directory = resolveDirectory(fs, directories);
  const std::string& typedName = t;
  auto hostOf = [&](std::string_view name) {
    if (onDriveC) result.hostPath = name.empty() ? directory.path : joinHostPath(directory.path, name);
  };

  if (std::size_t dot = position(s, '.'); dot != 0) {
    std::string name = s.substr(0, std::min<std::size_t>(dot - 1, 8));
    std::string extension = s.substr(dot, 3);
    if (extension.find('.') != std::string::npos) status = SpecStatus::Invalid;
    s = name + "." + extension;
  } else {
    s = s.substr(0, 8);
  }

  auto directoryMissing = [&] { return full.size() > 3 && !directory.found; };
  if (s.empty()) {
    if (directoryMissing()) status = SpecStatus::NoSuchDirectory;
    full += "*.*";
    hostOf({});
    return result;
  }
  const std::string extension = s.find('.') == std::string::npos ? "." + x : "";
  if (status != SpecStatus::Valid) {
    full += s + extension;
    hostOf(typedName);
    return result;
  }
  std::optional<std::string> entry;
  if (directory.found && !hasWildcards(typedName)) entry = matchEntry(fs, directory.path, typedName, false);
  if (entry && fs.pathKind(joinHostPath(directory.path, *entry)) == FileSystem::PathKind::Directory) {
    full += s + "\\*.*";
    hostOf(*entry);
    return result;
  }
  if (directoryMissing()) status = SpecStatus::NoSuchDirectory;
  full += s + extension;
  hostOf(entry ? *entry : typedName);
  return result;
}

bool holdsInvalidCharacter(std::string_view spec) { return std::any_of(spec.begin(), spec.end(), isInvalid); }

std::string currentDrive(FileSystem&) { return std::string(1, kDrive); }

std::string currentDirectory(FileSystem& fs, std::string_view drive) {
  if (!drive.empty() && (static_cast<unsigned char>(drive[0]) & 31) != (kDrive & 31)) return {};
  std::string host = workingDirectory(fs);
  std::replace(host.begin(), host.end(), '/', '\\');
  return host;
}

}  // namespace dolv
