// dolv-attach: makes a self-viewing program out of a text file. It copies the
// viewer's executable image (whatever was attached to that viewer before is
// left behind), patches the identity fields, appends the glyph, logo and
// document blocks and the text, and replaces the output atomically.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/block_layout.h"
#include "document/block_writer.h"
#include "document/document.h"
#include "document/image_end.h"
#include "document/logo.h"
#include "document/markers.h"
#include "text/decode.h"
#include "tools/host_files.h"
#include "tools/text_conversion.h"
#include "tools/text_formats.h"
#include "tools/text_scan.h"
#include "tools/text_stream.h"

#ifndef DOLV_VERSION
#define DOLV_VERSION "unknown"
#endif

namespace dolv {
namespace {

constexpr char kProgram[] = "dolv-attach";
constexpr char kStandardOptions[] = "/-MONO /PLPT1: /DOS . ***";
constexpr std::size_t kPieceBytes = 128 * 1024;     // the text and the viewer pass through in pieces of this size
constexpr std::uint64_t kSmallFileLimit = 1 << 20;  // a logo or glyph file larger than this is no logo or glyph file
constexpr int kMaxTabWidth = layout::kMaxTabWidth;

constexpr char kHelp[] = R"(Usage: dolv-attach [OPTION]... TEXTFILE -o OUTPUT
Make OUTPUT, a program that shows TEXTFILE: a copy of the DOLV viewer with the
text attached behind it. Run OUTPUT to read the text; run it with its output
redirected to get the attached text back, byte for byte. TEXTFILE may be -
(standard input) or a pipe.

  -o, --output=OUTPUT  the program to write (replaced atomically, mode 0755
                       less the umask); never one of the files read
      --title=TEXT     title on the status line (at most 30 bytes; default:
                       the text file's name)
      --date=TEXT      date on the status line, MM/DD/YY or MM/DD/YY HH:MM
                       (default: the text file's time, or SOURCE_DATE_EPOCH
                       when set); an empty TEXT shows none
      --name=NAME      the document's name (at most 8 bytes; default:
                       OUTPUT's file name in capitals)
      --options=TEXT   the built-in default options (at most 25 bytes;
                       default: "/-MONO /PLPT1: /DOS . ***"; keep the "." token
                       or the title and date are not shown)
      --wrap           show long lines wrapped at the window's edge: /LWRAP
                       in the default options
      --charset=SET    the text's character set: utf-8, cp1252, latin1 or
                       cp437 (default: found from the text, see below)
      --tabs=N         tab stops every N columns (default 8; 0 shows a tab
                       as a tab glyph)
      --cp437          the classic PC look: the text written in code page
                       437, tabs expanded, one kind of line end
      --raw            the default: the text as it is (kept for old scripts)
      --logo=FILE      an opening screen, shown before the text
      --glyphs=FILE    replacement character shapes for the help screen
      --viewer=PATH    the viewer to copy (default: dolv-bare beside
                       dolv-attach)
      --help           show this help and exit
      --version        show the version and exit

The text is attached as it is: every byte, tab and line end (CR LF, LF, CR
alone, or a mix) stays, and the program records the text's character set,
its tab width and its SHA-256 (OUTPUT --info shows them, OUTPUT --verify
checks the text against its hash). Without --charset the set is UTF-8 when
the text is UTF-8 (plain ASCII included, and a UTF-8 text with a few stray
bytes of another set); otherwise code page 437 when
it looks like a PC text (box-drawing and block bytes in runs, or the control
bytes a PC text uses as symbols), else Windows-1252. One line on standard
error says what was recorded, and names the first line with a byte that is
not valid in that set; the viewer shows such a byte as <E9>.

The text may hold at most 16000000 lines and fewer than 2147483648 bytes
(2 GiB); a line may be as long as the text. A last line without a line end
is shown as it is.

With --cp437 the first version's conversion is made, with one line on
standard error for each kind of change:
  - UTF-8 text becomes code page 437: characters that code page 437 has
    become theirs, common ones it lacks their ASCII forms (- for dashes,
    straight quotes, ... for the ellipsis, EUR for the euro sign), others ?.
    Any other text is taken as code page 437 already.
  - tabs are expanded (see --tabs);
  - CR LF, LF and CR all end lines; a text that mixes them gets the one it
    uses most for all.

Logo file: the text of the screen, in UTF-8 (valid UTF-8 with characters
outside ASCII shows as its characters; with --cp437 it is written in code
page 437) or else in code page 437, as one line on standard error says.
\cHH (two hex digits) starts text in attribute HH (low digit foreground, high
digit background, bit 7 blink) and must come first; \xHH is the byte HH; \\
is a backslash. Each line of the file is one row of the screen; colour
settings at its end with no text after them are left out.

Glyph file: ';' lines are comments.
  trailer 32 221 222 224 32   the text that shows the glyphs (decimal codes)
  glyph 221                   then 16 rows of 8 '#' (set) or '.' (clear)
At most 5 glyphs. A terminal cannot load shapes, so today the viewer only
checks them.

Stripping a program (strip, objcopy, cmake --install --strip, install -s)
drops the attached text: install attached programs as they are, for example
with CMake's install(PROGRAMS).
)";

constexpr char kWrapOptions[] = "/PLPT1: /DOS . /LWRAP";  // the standard ones with /LWRAP for /-MONO, the default

struct Options {
  std::string textFile, output, viewer, logoFile, glyphFile;
  bool haveTitle = false, haveDate = false, haveName = false, haveTabs = false, haveOptions = false;
  bool cp437 = false, wrap = false;
  std::optional<Charset> charset;  // --charset
  int tabWidth = 8;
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
    seconds = std::strtoll(epoch, nullptr, 10);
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
                " bytes; the field holds at most " + std::to_string(width));
  for (unsigned char c : value)
    if (c < 32 || c == 127) return fail(std::string(option) + ": control characters are not allowed");
  if (value.find("<<") != std::string::npos || value.find(">>") != std::string::npos)
    return fail(std::string(option) + ": '<<' and '>>' are not allowed");
  std::string padded = value;
  padded.resize(width, ' ');
  return padded;
}

// An identity field of the viewer: `open` + width bytes + `close`, found
// exactly once in its image.
struct Field {
  std::string open;
  int width;
  std::string close;
  std::string value;
  const char* what;
  std::vector<std::uint64_t> found{};
};

// Copies the viewer's image (its first `end` bytes) to `out`, finds every
// field in it and patches each. The image passes through in pieces with an
// overlap of one field, so no field is missed where two pieces meet and the
// viewer never has to fit in memory.
Result<void> copyViewer(RandomAccessFile& viewer, std::uint64_t end, const std::string& path, AtomicOutput& out,
                        std::vector<Field>& fields, std::vector<char>& buffer) {
  std::size_t longest = 0;
  for (const auto& f : fields) longest = std::max(longest, f.open.size() + f.width + f.close.size());
  const std::uint64_t start = out.size();
  std::string window;  // image bytes from `windowAt` on, not yet searched to the end
  std::uint64_t windowAt = 0;
  std::uint64_t copied = 0;
  auto search = [&](bool last) {
    // Every start before `limit` has room for the longest field in the window.
    const std::size_t limit = last ? window.size() : window.size() - std::min(window.size(), longest - 1);
    for (auto& f : fields) {
      const std::size_t length = f.open.size() + f.width + f.close.size();
      for (std::size_t at = window.find(f.open); at != std::string::npos && at < limit;
           at = window.find(f.open, at + 1))
        if (at + length <= window.size() && window.compare(at + f.open.size() + f.width, f.close.size(), f.close) == 0)
          f.found.push_back(windowAt + at);
    }
    window.erase(0, limit);
    windowAt += limit;
  };
  auto passed = readPieces(viewer, 0, end, path, buffer, [&](std::string_view piece) -> Result<void> {
    window.append(piece);
    copied += piece.size();
    search(copied == end);
    return out.append(piece);
  });
  if (!passed) return passed;
  for (const auto& f : fields) {
    if (f.found.empty()) return fail(path + ": no " + f.what + " field found (is this a DOLV viewer?)");
    if (f.found.size() > 1)
      return fail(path + ": the " + f.what + " field occurs " + std::to_string(f.found.size()) + " times");
    if (auto patched = out.writeAt(start + f.found[0] + f.open.size(), f.value); !patched) return patched;
  }
  return {};
}

// A date as the status line shows one, MM/DD/YY or MM/DD/YY HH:MM, that
// could be one: month 01-12, day 01-31, hour 00-23, minute 00-59. An empty
// date shows none.
bool isStatusLineDate(const std::string& date) {
  if (date.empty()) return true;
  const std::string_view form = date.size() == 8 ? "00/00/00" : "00/00/00 00:00";
  if (date.size() != form.size()) return false;
  for (std::size_t i = 0; i < form.size(); ++i)
    if (form[i] == '0' ? !std::isdigit(static_cast<unsigned char>(date[i])) : date[i] != form[i]) return false;
  auto number = [&](std::size_t at) { return (date[at] - '0') * 10 + (date[at + 1] - '0'); };
  const int month = number(0), day = number(3);
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  return date.size() == 8 || (number(9) <= 23 && number(12) <= 59);
}

// A value typed in a UTF-8 terminal, as code page 437 like the text.
std::string inCp437(const std::string& value) {
  TextSurvey survey;
  survey.add(value);
  survey.finish();
  if (!survey.utf8()) return value;
  TextConverter converter(true, 0, "\n");
  std::string out;
  converter.convert(value, out);
  return out;
}

// One note on standard error per kind of change made to the text.
void printNotes(const std::string& textFile, const ConversionNotes& notes, int tabWidth,
                const std::string& terminator) {
  auto note = [&](const ChangeCount& change, const char* one, const char* many, const std::string& what) {
    if (change.count == 0) return;
    std::fprintf(stderr, "%s: %s: %lld %s %s (the first on line %lld)\n", kProgram, textFile.c_str(),
                 static_cast<long long>(change.count), change.count == 1 ? one : many, what.c_str(),
                 static_cast<long long>(change.firstLine));
  };
  const char* end = terminator == "\r\n" ? "CR LF" : terminator == "\n" ? "LF" : "CR";
  note(notes.toCp437, "UTF-8 character", "UTF-8 characters", "written in code page 437");
  note(notes.toAscii, "character", "characters", "that code page 437 lacks written in ASCII");
  note(notes.unknown, "character", "characters", "that code page 437 lacks written as \"?\"");
  note(notes.tabs, "tab", "tabs", "expanded to the next multiple of " + std::to_string(tabWidth) + " columns");
  note(notes.lineEnds, "line end", "line ends",
       std::string("of another kind written as ") + end + ", the text's most common");
}

// The one line on standard error that says what was recorded.
void printRecord(const std::string& textFile, const StreamedText& r, bool chosen, bool converted) {
  std::string line = std::string(kProgram) + ": " + (textFile == "-" ? "standard input" : textFile) + ": " +
                     std::to_string(r.record.lineCount) + (r.record.lineCount == 1 ? " line" : " lines") + " of " +
                     std::string(text::charsetName(r.record.charset)) + (chosen ? " (as told)" : "") +
                     ", the widest " + std::to_string(r.record.longestLine) + " columns, ";
  line += converted                ? std::string("converted")
           : r.record.tabWidth > 0 ? "tab stops every " + std::to_string(r.record.tabWidth) + " columns"
                                   : std::string("tabs shown as a glyph");
  if (r.firstInvalidLine > 0)
    line += "; line " + std::to_string(r.firstInvalidLine) + " is the first with a byte that is not " +
            std::string(text::charsetName(r.record.charset)) + " (shown as <XX>)";
  std::fprintf(stderr, "%s\n", line.c_str());
}

Result<int> parseTabs(const std::string& value) {
  if (value.empty() || value.size() > 3 || value.find_first_not_of("0123456789") != std::string::npos ||
      std::stoi(value) > kMaxTabWidth)
    return fail("--tabs: '" + value + "' is not a number from 0 to " + std::to_string(kMaxTabWidth));
  return std::stoi(value);
}

int run(int argc, char** argv) {
  Options o;
  std::vector<std::string> plain;
  bool optionsEnded = false;
  std::string tabs, charsetName;
  bool haveCharset = false;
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
    if (arg == "--raw") continue;  // the text as it is: the default
    if (arg == "--cp437") {
      o.cp437 = true;
      continue;
    }
    if (arg == "--wrap") {
      o.wrap = true;
      continue;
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
        {"-o", &o.output},       {"--output", &o.output},    {"--title", &o.title},   {"--date", &o.date},
        {"--name", &o.name},     {"--options", &o.defaults}, {"--logo", &o.logoFile}, {"--glyphs", &o.glyphFile},
        {"--viewer", &o.viewer}, {"--tabs", &tabs},         {"--charset", &charsetName},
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
    if (target == &tabs) o.haveTabs = true;
    if (target == &o.defaults) o.haveOptions = true;
    if (target == &charsetName) haveCharset = true;
  }
  if (plain.empty()) return usageError("no text file given");
  if (plain.size() > 1) return usageError("one text file only ('" + plain[1] + "' is extra)");
  if (o.output.empty()) return usageError("no output given (-o OUTPUT)");
  if (o.haveTabs) {
    auto width = parseTabs(tabs);
    if (!width) return usageError(width.error());
    o.tabWidth = *width;
  }
  if (haveCharset) {
    o.charset = text::charsetFromName(charsetName);
    if (!o.charset) return usageError("--charset: '" + charsetName + "' is not one of utf-8, cp1252, latin1, cp437");
  }
  if (o.cp437 && o.charset) return usageError("--cp437 converts the text to code page 437; leave out --charset");
  if (o.wrap) o.defaults = o.haveOptions ? o.defaults + " /LWRAP" : kWrapOptions;
  o.textFile = plain[0];
  if (o.viewer.empty()) {
    std::string dir = ownDirectory();
    if (dir.empty()) return refuse("cannot tell where dolv-attach lives; name the viewer with --viewer");
    o.viewer = dir + "/dolv-bare";
  }

  if (!o.haveTitle) o.title = o.textFile == "-" ? "" : baseName(o.textFile).substr(0, kTitleWidth);
  if (!o.haveDate) o.date = defaultDate(o.textFile);
  if (!o.haveName) {
    o.name = baseName(o.output).substr(0, kNameWidth);
    for (char& c : o.name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (o.cp437) o.title = inCp437(o.title);  // else the title is kept as typed, as the text is
  auto title = fieldValue("--title", o.title, kTitleWidth);
  if (!title.ok()) return refuse(title.error());
  if (!isStatusLineDate(o.date))
    return refuse("--date: '" + o.date + "' is not a date as the status line shows one: MM/DD/YY or MM/DD/YY HH:MM");
  auto date = fieldValue("--date", o.date, kDateWidth);
  if (!date.ok()) return refuse(date.error());
  auto name = fieldValue("--name", o.name, kNameWidth);
  if (!name.ok()) return refuse(name.error());
  auto defaults = fieldValue("--options", o.defaults, kDefaultOptionsWidth);
  if (!defaults.ok()) return refuse(defaults.error());

  // Writing over one of the files being read would lose it: the output
  // replaces whatever is at its path.
  for (const std::string* input : {&o.textFile, &o.logoFile, &o.glyphFile})
    if (!input->empty() && sameFile(*input, o.output))
      return refuse(o.output + ": the output is " + (*input == "-" ? "standard input" : *input) +
                    " itself; name another output");

  GlyphBlock glyphs;
  if (!o.glyphFile.empty()) {
    auto source = readWholeFile(o.glyphFile, kSmallFileLimit);
    if (!source.ok()) return refuse(source.error());
    auto parsed = parseGlyphText(*source);
    if (!parsed.ok()) return refuse(o.glyphFile + ": " + parsed.error());
    glyphs = std::move(*parsed);
  }
  std::string logo;
  LogoReading reading;
  if (!o.logoFile.empty()) {
    auto source = readWholeFile(o.logoFile, kSmallFileLimit);
    if (!source.ok()) return refuse(source.error());
    auto parsed = parseLogoText(*source);
    if (!parsed.ok()) return refuse(o.logoFile + ": " + parsed.error());
    logo = std::move(*parsed);
    auto read = readLogo(logo, o.cp437);
    if (!read.ok()) return refuse(o.logoFile + ": " + read.error());
    reading = std::move(*read);
  }

  std::vector<char> buffer(kPieceBytes);
  auto text = openText(o.textFile);
  if (!text.ok()) return refuse(text.error());
  const std::uint64_t textSize = (*text)->size();
  // A text of 2 GiB or more is refused before anything is written, with the
  // line where it reaches the limit.
  if (textSize >= static_cast<std::uint64_t>(kMaxTextBytes)) {
    CharsetSurvey sizes;
    auto surveyed = readPieces(**text, 0, textSize, o.textFile, buffer, [&](std::string_view piece) -> Result<void> {
      sizes.add(piece);
      if (!sizes.limitFault().empty()) return fail(o.textFile + ": " + sizes.limitFault());
      return {};
    });
    return refuse(surveyed ? o.textFile + ": larger than 2 GiB" : surveyed.error());
  }
  // A UTF-16 text read as an 8-bit one shows a blank between every two
  // letters: unless the set is named, it is refused with the way to convert it.
  if (!o.charset && textSize >= 2) {
    char mark[2];
    auto got = (*text)->readAt(0, mark, 2);
    if (!got) return refuse(o.textFile + ": " + got.error());
    const bool little = *got == 2 && mark[0] == '\xFF' && mark[1] == '\xFE';
    const bool big = *got == 2 && mark[0] == '\xFE' && mark[1] == '\xFF';
    if (little || big)
      return refuse(o.textFile + ": a UTF-16 text (byte order mark " + (little ? "FF FE" : "FE FF") +
                    "); convert it first, for example: iconv -f UTF-16 -t UTF-8");
  }
  // --cp437 converts: a first reading tells whether the text is UTF-8 and
  // which line end it uses most.
  TextSurvey survey;
  if (o.cp437) {
    auto surveyed = readPieces(**text, 0, textSize, o.textFile, buffer, [&](std::string_view piece) -> Result<void> {
      survey.add(piece);
      return {};
    });
    if (!surveyed) return refuse(surveyed.error());
    survey.finish();
  }

  auto viewerFile = openHostFile(o.viewer);
  if (!viewerFile.ok()) return refuse(viewerFile.error() + " (name the viewer with --viewer)");
  auto end = imageEnd(**viewerFile);
  if (!end.ok()) return refuse(o.viewer + ": " + end.error());

  auto output = AtomicOutput::create(o.output);
  if (!output.ok()) return refuse(output.error());
  AtomicOutput& out = **output;
  std::vector<Field> fields = {
      {"<0>=<<", kNameWidth, ">>", *name, "document-name"},
      {"<1>=<<", kTitleWidth, ">>", *title, "title"},
      {"<2>=<<", kDateWidth, ">>", *date, "date"},
      {">>>>", kDefaultOptionsWidth, "<<<<", *defaults, "default-option"},
  };
  if (auto copied = copyViewer(**viewerFile, *end, o.viewer, out, fields, buffer); !copied)
    return refuse(copied.error());
  if (auto written = out.append(encodeGlyphBlock(glyphs) + encodeLogoBlock(logo)); !written)
    return refuse(written.error());

  // The text in one reading: as it is, or converted for --cp437.
  std::uint64_t readAt = 0;
  std::optional<TextConverter> converter;
  if (o.cp437) converter.emplace(survey.utf8(), o.tabWidth, survey.mostUsedEnd());
  std::string converted;
  std::size_t convertedAt = 0;
  bool finished = false;
  auto readRaw = [&](char* into, std::size_t size) -> Result<std::size_t> {
    if (readAt >= textSize) return std::size_t{0};
    auto got = (*text)->readAt(readAt, into, static_cast<std::size_t>(std::min<std::uint64_t>(size, textSize - readAt)));
    if (!got) return fail(o.textFile + ": " + got.error());
    if (*got == 0) return fail(o.textFile + ": the file shrank while it was read");
    readAt += *got;
    return *got;
  };
  NextPiece next = readRaw;
  if (converter) {
    next = [&](char* into, std::size_t size) -> Result<std::size_t> {
      while (convertedAt == converted.size()) {
        converted.clear();
        convertedAt = 0;
        if (finished) return std::size_t{0};
        auto got = readRaw(buffer.data(), buffer.size());
        if (!got) return fail(got.error());
        if (*got == 0) {
          converter->finish(converted);
          finished = true;
        } else {
          converter->convert(std::string_view(buffer.data(), *got), converted);
        }
      }
      const std::size_t n = std::min(size, converted.size() - convertedAt);
      std::copy_n(converted.begin() + static_cast<std::ptrdiff_t>(convertedAt), n, into);
      convertedAt += n;
      return n;
    };
  }
  const std::optional<Charset> charset = o.cp437 ? std::optional<Charset>(Charset::Cp437) : o.charset;
  auto recorded = streamText(out, next, charset, o.cp437 ? 0 : o.tabWidth, reading.charset, o.textFile);
  if (!recorded.ok()) return refuse(recorded.error());
  if (auto committed = out.commit(); !committed) return refuse(committed.error());
  if (converter) printNotes(o.textFile, converter->notes(), o.tabWidth, survey.mostUsedEnd());
  printRecord(o.textFile, *recorded, o.charset.has_value(), o.cp437);
  if (!reading.note.empty()) std::fprintf(stderr, "%s: %s: %s\n", kProgram, o.logoFile.c_str(), reading.note.c_str());
  return 0;
}

}  // namespace
}  // namespace dolv

int main(int argc, char** argv) {
  // Memory running out is the one failure that arrives as an exception; it
  // gets its line and status like any other, and the output stays as it was.
  try {
    return dolv::run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dolv-attach: %s\n", e.what());
    return 1;
  }
}
