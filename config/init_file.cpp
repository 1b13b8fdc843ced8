#include "config/init_file.h"

#include <algorithm>
#include <vector>

#include "config/file_spec.h"
#include "config/host_path.h"
#include "config/options.h"

namespace dolv {
namespace {

// A line about a file: the name comes from outside and is shown as glyphs.
void printAboutFile(Console& console, std::string_view prefix, const std::string& name, std::string_view suffix) {
  console.printText(prefix, false);
  console.printGlyphs(name, false);
  console.printText(suffix, true);
}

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

bool namesDirectoryOrDrive(std::string_view name) { return name.find_first_of("\\:/") != std::string_view::npos; }

// The words of the scan text as the tokenizer takes them apart: split at
// blanks, except that a word opening with a quote runs to the same quote
// again. An option is only ever the start of a word: the "/" inside a path
// or a value never starts one.
std::vector<std::string> scanWords(std::string_view scan) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (true) {
    at = scan.find_first_not_of(' ', at);
    if (at == std::string_view::npos) break;
    std::size_t end;
    if ((scan[at] == '"' || scan[at] == '\'') && (end = scan.find(scan[at], at + 1)) != std::string_view::npos) {
      words.emplace_back(scan.substr(at + 1, end - at - 1));
      at = end + 1;
      continue;
    }
    end = std::min(scan.find(' ', at), scan.size());
    words.emplace_back(scan.substr(at, end - at));
    at = end;
  }
  return words;
}

struct InitFileChoice {
  bool none = false;   // /-I or /INUL:
  bool quiet = false;  // /Q
  std::string name;    // empty: none named
};

// /-I, then every /I word from left to right; the last one wins.
InitFileChoice chooseInitFile(const std::string& scan) {
  InitFileChoice choice;
  const std::vector<std::string> words = scanWords(scan);
  for (const std::string& word : words) {
    const std::string upper = upperAscii(word);
    if (upper == "/-I") choice.none = true;
    if (upper == "/Q") choice.quiet = true;
  }
  for (const std::string& word : words) {
    if (upperAscii(word.substr(0, 2)) != "/I") continue;
    // Cut at "=", so a value such as /INITT=&H1B.x is not taken for a name.
    std::string text = word.substr(0, word.find('='));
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
  const std::string program = context.system.ownProgramPath();
  const std::string path = context.system.environmentValue("PATH");
  std::vector<std::string_view> directories;
  directories.reserve(3 + std::count(path.begin(), path.end(), ':'));
  directories.push_back("");
  auto cut = program.find_last_of('/');
  directories.push_back(cut == std::string::npos ? std::string_view{}
                                                 : std::string_view(program).substr(0, std::max<std::size_t>(cut, 1)));
  // PATH entries are separated by ":" on this system.
  for (std::size_t start = 0; start <= path.size();) {
    auto colon = path.find(':', start);
    directories.push_back(
        std::string_view(path).substr(start, colon == std::string::npos ? std::string::npos : colon - start));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return findAlongSearchPath(context.fs, directories, name);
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

  InitFileChoice choice = chooseInitFile(scan);
  const bool report = system.outputIsConsole() && !choice.quiet;
  auto notFound = [&](const std::string& shown) {
    if (report && shown != kDefaultInitFile) printAboutFile(console, kInitFilePrefix, shown, kNotFoundSuffix);
  };

  std::string initPart;
  if (!choice.none) {
    std::string name = choice.name;
    if (name.empty()) name = system.environmentValue(std::string(kInitFileVariable));
    if (name.empty()) name = kDefaultInitFile;

    // The messages name the host path of the file read or looked for.
    std::string host;
    if (namesDirectoryOrDrive(name)) {
      FileSpec spec = EXTFSPEC(fs, name, "");
      if (spec.specStatus == SpecStatus::Valid && fs.fileExists(spec.hostPath)) {
        host = spec.hostPath;
      } else {
        notFound(spec.hostPath.empty() ? name : spec.hostPath);
      }
    } else {
      // A bare name that is no valid file name is looked for nowhere.
      if (!holdsInvalidCharacter(name)) host = findAlongSearchPath(context, name);
      if (host.empty()) notFound(name);
    }

    if (!host.empty()) {
      if (report) printAboutFile(console, kReadingPrefix, host, kReadingSuffix);
      auto lines = fs.readLines(host);
      if (lines) {
        initPart = optionLines(*lines, baseName);
      } else if (report) {
        printAboutFile(console, kInitFilePrefix, host, kUnreadableSuffix);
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
