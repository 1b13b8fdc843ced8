// dolv-attach: makes a self-viewing program out of a text file. It copies the
// viewer's executable image (whatever was attached to that viewer before is
// left behind), patches the identity fields, appends the glyph, logo and
// document blocks and the text, and replaces the output atomically.
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "document/block_writer.h"
#include "document/image_end.h"
#include "document/markers.h"
#include "tools/host_files.h"
#include "tools/memory_file.h"
#include "tools/text_formats.h"

#ifndef DOLV_VERSION
#define DOLV_VERSION "unknown"
#endif

namespace dolv {
namespace {

constexpr char kProgram[] = "dolv-attach";
constexpr char kStandardOptions[] = "/-MONO /PLPT1: /DOS . ***";

constexpr char kHelp[] = R"(Usage: dolv-attach [OPTION]... TEXTFILE -o OUTPUT
Make OUTPUT, a program that shows TEXTFILE: a copy of the DOLV viewer with the
text attached behind it. Run OUTPUT to read the text; run it with its output
redirected to get the text back unchanged.

  -o, --output=OUTPUT  the program to write (replaced atomically, mode 0755
                       less the umask)
      --title=TEXT     title on the status line (at most 30 characters;
                       default: the text file's name)
      --date=TEXT      date on the status line (at most 14 characters;
                       default: the text file's time, MM/DD/YY HH:MM, or
                       SOURCE_DATE_EPOCH when set); an empty TEXT shows none
      --name=NAME      the document's name (at most 8 characters; default:
                       OUTPUT's file name in capitals)
      --options=TEXT   the built-in default options (at most 25 characters;
                       default: "/-MONO /PLPT1: /DOS . ***"; keep the "." token
                       or the title and date are not shown)
      --logo=FILE      an opening screen, shown before the text
      --glyphs=FILE    replacement character shapes for the help screen
      --viewer=PATH    the viewer to copy (default: dolv-bare beside
                       dolv-attach)
      --help           show this help and exit
      --version        show the version and exit

The text may end its lines with CR LF or with LF (the first line end found
decides); it may hold at most 16000 lines of at most 5999 bytes each. A last
line without a line end is shown as it is.

Logo file: the text of the screen, code page 437. \cHH (two hex digits)
starts text in attribute HH (low digit foreground, high digit background, bit
7 blink) and must come first; \xHH is the byte HH; \\ is a backslash. Each
line end becomes CR LF; the last one is dropped.

Glyph file: ';' lines are comments.
  trailer 32 221 222 224 32   the text that shows the glyphs (decimal codes)
  glyph 221                   then 16 rows of 8 '#' (set) or '.' (clear)
At most 5 glyphs. A terminal cannot load shapes, so today the viewer only
checks them.

Stripping a program (strip, objcopy, cmake --install --strip, install -s)
drops the attached text: install attached programs as they are, for example
with CMake's install(PROGRAMS).
)";

struct Options {
  std::string textFile, output, viewer, logoFile, glyphFile;
  bool haveTitle = false, haveDate = false, haveName = false, haveOptions = false;
  std::string title, date, name, defaults = kStandardOptions;
};

int usageError(const std::string& message) {
  std::fprintf(stderr, "%s: %s\nTry 'dolv-attach --help' for more information.\n", kProgram, message.c_str());
  return 2;
}

int refuse(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  return 1;
}

std::string baseName(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string defaultDate(const std::string& textFile) {
  long long seconds = -1;
  bool utc = false;
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
    seconds = std::atoll(epoch);
    utc = true;
  } else {
    seconds = modificationTime(textFile);
  }
  if (seconds < 0) return {};
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm parts{};
  if (!(utc ? gmtime_r(&t, &parts) : localtime_r(&t, &parts))) return {};
  char text[32];
  std::strftime(text, sizeof text, "%m/%d/%y %H:%M", &parts);
  return text;
}

// A field value: no wider than its field, printable, and holding nothing that
// could pass for a marker the next dolv-attach would find.
Result<std::string> fieldValue(const char* option, const std::string& value, int width) {
  if (value.size() > static_cast<std::size_t>(width))
    return fail(std::string(option) + ": '" + value + "' is " + std::to_string(value.size()) +
                " characters; the field holds at most " + std::to_string(width));
  for (unsigned char c : value)
    if (c < 32 || c == 127) return fail(std::string(option) + ": control characters are not allowed");
  if (value.find("<<") != std::string::npos || value.find(">>") != std::string::npos)
    return fail(std::string(option) + ": '<<' and '>>' are not allowed");
  std::string padded = value;
  padded.resize(width, ' ');
  return padded;
}

// Finds the one place in the image where `open` + width bytes + `close`
// stands, and puts `value` in it.
Result<void> patchField(std::string& image, std::size_t imageEnd, const std::string& open, int width,
                        const std::string& close, const std::string& value, const char* what,
                        const std::string& viewer) {
  std::string_view part(image.data(), imageEnd);
  std::vector<std::size_t> found;
  for (std::size_t at = part.find(open); at != std::string_view::npos; at = part.find(open, at + 1)) {
    std::size_t closeAt = at + open.size() + width;
    if (closeAt + close.size() <= part.size() && part.substr(closeAt, close.size()) == close) found.push_back(at);
  }
  if (found.empty()) return fail(viewer + ": no " + what + " field found (is this a DOLV viewer?)");
  if (found.size() > 1)
    return fail(viewer + ": the " + what + " field occurs " + std::to_string(found.size()) + " times");
  image.replace(found[0] + open.size(), width, value);
  return {};
}

int run(int argc, char** argv) {
  Options o;
  std::vector<std::string> plain;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      plain.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--help") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("dolv-attach %s\n", DOLV_VERSION);
      return 0;
    }
    std::string name = arg, value;
    bool inlineValue = false;
    if (arg.starts_with("--")) {
      if (auto eq = arg.find('='); eq != std::string::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
        inlineValue = true;
      }
    } else if (arg.starts_with("-o") && arg.size() > 2) {
      name = "-o";
      value = arg.substr(2);
      inlineValue = true;
    }
    const std::vector<std::pair<std::string, std::string*>> valued = {
        {"-o", &o.output},        {"--output", &o.output},        {"--title", &o.title},
        {"--date", &o.date},      {"--name", &o.name},            {"--options", &o.defaults},
        {"--logo", &o.logoFile},  {"--glyphs", &o.glyphFile},     {"--viewer", &o.viewer},
    };
    std::string* target = nullptr;
    for (const auto& [known, field] : valued)
      if (name == known) target = field;
    if (!target) {
      if (name.starts_with("--")) return usageError("unrecognized option '" + name + "'");
      return usageError("invalid option -- '" + name.substr(1, 1) + "'");
    }
    if (!inlineValue) {
      if (i + 1 >= argc) return usageError("option '" + name + "' requires an argument");
      value = argv[++i];
    }
    *target = value;
    if (target == &o.title) o.haveTitle = true;
    if (target == &o.date) o.haveDate = true;
    if (target == &o.name) o.haveName = true;
  }
  if (plain.empty()) return usageError("no text file given");
  if (plain.size() > 1) return usageError("one text file only ('" + plain[1] + "' is extra)");
  if (o.output.empty()) return usageError("no output given (-o OUTPUT)");
  o.textFile = plain[0];
  if (o.viewer.empty()) {
    std::string dir = ownDirectory();
    if (dir.empty()) return refuse("cannot tell where dolv-attach lives; name the viewer with --viewer");
    o.viewer = dir + "/dolv-bare";
  }

  if (!o.haveTitle) o.title = baseName(o.textFile).substr(0, kTitleWidth);
  if (!o.haveDate) o.date = defaultDate(o.textFile);
  if (!o.haveName) {
    o.name = baseName(o.output).substr(0, kNameWidth);
    for (char& c : o.name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  auto title = fieldValue("--title", o.title, kTitleWidth);
  if (!title.ok()) return refuse(title.error());
  auto date = fieldValue("--date", o.date, kDateWidth);
  if (!date.ok()) return refuse(date.error());
  auto name = fieldValue("--name", o.name, kNameWidth);
  if (!name.ok()) return refuse(name.error());
  auto defaults = fieldValue("--options", o.defaults, kDefaultOptionsWidth);
  if (!defaults.ok()) return refuse(defaults.error());

  auto text = readWholeFile(o.textFile);
  if (!text.ok()) return refuse(text.error());
  auto index = indexText(*text);
  if (!index.ok()) return refuse(o.textFile + ": " + index.error());

  GlyphBlock glyphs;
  if (!o.glyphFile.empty()) {
    auto source = readWholeFile(o.glyphFile);
    if (!source.ok()) return refuse(source.error());
    auto parsed = parseGlyphText(*source);
    if (!parsed.ok()) return refuse(o.glyphFile + ": " + parsed.error());
    glyphs = std::move(*parsed);
  }
  std::string logo;
  if (!o.logoFile.empty()) {
    auto source = readWholeFile(o.logoFile);
    if (!source.ok()) return refuse(source.error());
    auto parsed = parseLogoText(*source);
    if (!parsed.ok()) return refuse(o.logoFile + ": " + parsed.error());
    logo = std::move(*parsed);
  }

  auto viewer = readWholeFile(o.viewer);
  if (!viewer.ok()) return refuse(viewer.error() + " (name the viewer with --viewer)");
  MemoryFile viewerFile(*viewer);
  auto end = imageEnd(viewerFile);
  if (!end.ok()) return refuse(o.viewer + ": " + end.error());
  std::string image = viewer->substr(0, *end);

  const struct {
    std::string open;
    int width;
    std::string close;
    const std::string& value;
    const char* what;
  } fields[] = {
      {"<0>=<<", kNameWidth, ">>", *name, "document-name"},
      {"<1>=<<", kTitleWidth, ">>", *title, "title"},
      {"<2>=<<", kDateWidth, ">>", *date, "date"},
      {">>>>", kDefaultOptionsWidth, "<<<<", *defaults, "default-option"},
  };
  for (const auto& f : fields) {
    auto patched = patchField(image, image.size(), f.open, f.width, f.close, f.value, f.what, o.viewer);
    if (!patched.ok()) return refuse(patched.error());
  }

  image += encodeGlyphBlock(glyphs);
  image += encodeLogoBlock(logo);
  image += encodeDocumentBlock(*index);
  image += *text;
  auto written = writeExecutableAtomically(o.output, image);
  if (!written.ok()) return refuse(written.error());
  return 0;
}

}  // namespace
}  // namespace dolv

int main(int argc, char** argv) { return dolv::run(argc, argv); }
