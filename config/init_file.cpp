#include "config/init_file.h"

#include <algorithm>
#include <vector>

#include "config/file_spec.h"
#include "config/options.h"

namespace dolv {
namespace {

std::string withoutLeadingBlanks(std::string_view s) {
  auto first = s.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string{} : std::string(s.substr(first));
}

std::string withoutOuterBlanks(std::string_view s) {
  std::string out = withoutLeadingBlanks(s);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// An argument holding a blank goes back in the quotes the tokenizer knows,
// double ones unless the argument holds one itself; one holding both kinds
// of quote is left to split at its blanks.
std::string quotedArgument(const std::string& argument) {
  if (argument.find(' ') == std::string::npos) return argument;
  if (argument.find('"') == std::string::npos) return "\"" + argument + "\"";
  if (argument.find('\'') == std::string::npos) return "'" + argument + "'";
  return argument;
}

// A host directory as a DOS name: "/usr/bin" is C:\usr\bin; a relative
// entry stays relative.
std::string dosDirectory(std::string host) {
  std::replace(host.begin(), host.end(), '/', '\\');
  if (!host.empty() && host[0] == '\\') host = "C:" + host;
  return host;
}

bool namesDirectoryOrDrive(std::string_view name) { return name.find_first_of("\\:/") != std::string_view::npos; }

struct InitFileChoice {
  bool none = false;  // /-I or /INUL:
  std::string name;   // empty: none named
};

// /-I, then every /I in the scan text from left to right; the last one wins.
InitFileChoice chooseInitFile(const std::string& scan) {
  InitFileChoice choice;
  const std::string upper = upperAscii(scan);
  if (upper.find("/-I ") != std::string::npos) choice.none = true;
  for (auto at = upper.find("/I"); at != std::string::npos; at = upper.find("/I", at + 1)) {
    auto end = scan.find(' ', at);
    std::string text = scan.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // Cut at "=", so a value such as /INITT=&H1B.x is not taken for a name.
    text = text.substr(0, text.find('='));
    if (text.find('.') != std::string::npos) {
      choice.name = text.substr(2);
      choice.none = false;
    } else if (upperAscii(text) == "/INUL:" || upperAscii(text) == "/INULL") {
      choice.none = true;
    }
  }
  return choice;
}

// The option lines of the init file: lines starting with "/" outside any
// section or in the [DOLV] section, each followed by one blank.
std::string optionLines(const std::vector<std::string>& lines, std::string_view baseName) {
  const std::string header = "[" + std::string(baseName) + "]";
  std::string options;
  bool active = true;
  for (const std::string& raw : lines) {
    std::string line = withoutOuterBlanks(raw);
    if (line.empty()) continue;
    switch (line[0]) {
      case ';':
      case '\'':
      case ':':
        break;
      case '[':
        active = upperAscii(line) == header;
        break;
      case '/':
        if (active) options += line + " ";
        break;
      default:
        break;
    }
  }
  return options;
}

}  // namespace

CommandTail commandTail(System& system) {
  CommandTail tail;
  bool first = true;
  for (const std::string& argument : system.arguments()) {
    if (!first) tail.typed += ' ';
    tail.typed += quotedArgument(argument);
    first = false;
  }
  std::string normalised = withoutLeadingBlanks(tail.typed);
  normalised = normalised.substr(0, normalised.find_first_of(std::string_view("\r\0", 2)));
  tail.normalised = upperAscii(normalised);
  return tail;
}

std::string chooseCommandLine(const CommandTail& tail) {
  if (upperAscii(withoutLeadingBlanks(tail.typed)) == tail.normalised) return withoutOuterBlanks(tail.typed);
  return tail.normalised;
}

std::string findAlongSearchPath(ConfigContext& context, std::string_view name) {
  std::vector<std::string> entries{""};
  std::string program = dosDirectory(context.system.ownProgramPath());
  auto cut = program.find_last_of('\\');
  entries.push_back(cut == std::string::npos ? std::string{} : program.substr(0, cut + 1));
  // PATH entries are separated by ":" on this system.
  std::string path = context.system.environmentValue("PATH");
  for (std::size_t start = 0; start <= path.size();) {
    auto colon = path.find(':', start);
    entries.push_back(dosDirectory(path.substr(start, colon == std::string::npos ? std::string::npos : colon - start)));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  for (std::string& entry : entries)
    if (!entry.empty() && entry.back() != '\\') entry += '\\';
  const std::size_t found = firstDirectoryHolding(context.fs, entries, name);
  return found == std::string::npos ? std::string{} : entries[found] + std::string(name);
}

CombinedOptions buildCombinedOptionString(ConfigContext& context) {
  System& system = context.system;
  FileSystem& fs = context.fs;
  Console& console = context.console;
  const std::string defaultPart = context.markers.defaultOptions;
  const std::string commandPart = chooseCommandLine(commandTail(system));

  std::string scan = defaultPart + " " + commandPart + " ";
  const std::string padded = " " + scan + " ";
  if (padded.find(" /? ") != std::string::npos || upperAscii(padded).find(" /HELP ") != std::string::npos) {
    return CombinedOptions{"/?", 0};
  }

  const std::string baseName(kDefaultInitFile.substr(0, kDefaultInitFile.find('.')));
  const std::string environmentPart = system.environmentValue(baseName);
  if (!environmentPart.empty()) scan += environmentPart + " ";

  const bool quiet = upperAscii(scan).find("/Q ") != std::string::npos;
  const bool report = system.outputIsConsole() && !quiet;
  auto notFound = [&](const std::string& shown) {
    if (report && shown != kDefaultInitFile) console.printText(std::string(kInitFilePrefix) + shown + std::string(kNotFoundSuffix), true);
  };

  std::string initPart;
  InitFileChoice choice = chooseInitFile(scan);
  if (!choice.none) {
    std::string name = choice.name;
    if (name.empty()) name = system.environmentValue(std::string(kInitFileVariable));
    if (name.empty()) name = kDefaultInitFile;

    std::string shown;  // the DOS form the messages name
    std::string host;   // the file read
    if (namesDirectoryOrDrive(name)) {
      FileSpec spec = EXTFSPEC(fs, name, "");
      shown = spec.fullSpec;
      if (fileExists(fs, spec.fullSpec)) {
        host = hostPath(fs, spec.fullSpec, name);
      } else if (spec.specStatus != -1 && fileExists(fs, name)) {
        // Host directories with long names are found by the name as typed.
        host = hostPath(fs, name, name);
      } else {
        notFound(shown);
      }
    } else {
      std::string found = findAlongSearchPath(context, name);
      shown = EXTFSPEC(fs, found, "").fullSpec;
      if (shown.empty()) {
        notFound(name);
      } else {
        host = hostPath(fs, found, found);
      }
    }

    if (!host.empty()) {
      if (report) console.printText(std::string(kReadingPrefix) + shown + std::string(kReadingSuffix), true);
      auto lines = fs.readLines(host);
      if (lines) {
        initPart = optionLines(*lines, baseName);
      } else if (report) {
        console.printText(std::string(kInitFilePrefix) + shown + std::string(kUnreadableSuffix), true);
      }
    }
  }

  CombinedOptions combined;
  combined.text = withoutLeadingBlanks(defaultPart + " ");
  combined.defaultLength = combined.text.size();
  combined.text += withoutLeadingBlanks(initPart + " ") + withoutLeadingBlanks(environmentPart + " ") + commandPart;
  return combined;
}

}  // namespace dolv
