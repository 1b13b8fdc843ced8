// dolv-attach: makes a self-viewing program out of a text file. It copies the
// viewer's executable image (whatever was attached to that viewer before is
// left behind), patches the identity fields, appends the glyph, logo and
// document blocks and the text, and replaces the output atomically.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "document/block_layout.h"
#include "document/block_writer.h"
#include "document/document.h"
#include "document/image_end.h"
#include "document/markers.h"
#include "tools/host_files.h"
#include "tools/text_conversion.h"
#include "tools/text_formats.h"

#ifndef DOLV_VERSION
#define DOLV_VERSION "unknown"
#endif

namespace dolv {
namespace {

constexpr char kProgram[] = "dolv-attach";
constexpr char kStandardOptions[] = "/-MONO /PLPT1: /DOS . ***";
constexpr std::size_t kPieceBytes = 128 * 1024;     // the text and the viewer pass through in pieces of this size
constexpr std::uint64_t kSmallFileLimit = 1 << 20;  // a logo or glyph file larger than this is no logo or glyph file
constexpr int kMaxTabWidth = 100;

constexpr char kHelp[] = R"(Usage: dolv-attach [OPTION]... TEXTFILE -o OUTPUT
Make OUTPUT, a program that shows TEXTFILE: a copy of the DOLV viewer with the
text attached behind it. Run OUTPUT to read the text; run it with its output
redirected to get the attached text back. TEXTFILE may be - (standard input)
or a pipe.

  -o, --output=OUTPUT  the program to write (replaced atomically, mode 0755
                       less the umask); never one of the files read
      --title=TEXT     title on the status line (at most 30 characters;
                       default: the text file's name)
      --date=TEXT      date on the status line, MM/DD/YY or MM/DD/YY HH:MM
                       (default: the text file's time, or SOURCE_DATE_EPOCH
                       when set); an empty TEXT shows none
      --name=NAME      the document's name (at most 8 characters; default:
                       OUTPUT's file name in capitals)
      --options=TEXT   the built-in default options (at most 25 characters;
                       default: "/-MONO /PLPT1: /DOS . ***"; keep the "." token
                       or the title and date are not shown)
      --tabs=N         expand tabs to multiples of N columns (default 8;
                       0 keeps them, shown as a tab glyph)
      --raw            attach the text's bytes exactly as they are
      --logo=FILE      an opening screen, shown before the text
      --glyphs=FILE    replacement character shapes for the help screen
      --viewer=PATH    the viewer to copy (default: dolv-bare beside
                       dolv-attach)
      --help           show this help and exit
      --version        show the version and exit

The viewer shows each byte of the text as a code page 437 character in one
cell, so unless --raw is given the text is prepared for it, with one line on
standard error for each kind of change:
  - UTF-8 text becomes code page 437: characters that code page 437 has
    become theirs, common ones it lacks their ASCII forms (- for dashes,
    straight quotes, ... for the ellipsis, EUR for the euro sign), others ?.
    Any other text is taken as code page 437 already.
  - tabs are expanded (see --tabs);
  - CR LF, LF and CR all end lines; a text that mixes them gets the one it
    uses most for all.
The text may hold at most 16000 lines of at most 5999 bytes each. A last
line without a line end is shown as it is.

Logo file: the text of the screen, code page 437. \cHH (two hex digits)
starts text in attribute HH (low digit foreground, high digit background, bit
7 blink) and must come first; \xHH is the byte HH; \\ is a backslash. Each
line of the file is one row of the screen; colour settings at its end with
no text after them are left out.

Glyph file: ';' lines are comments.
  trailer 32 221 222 224 32   the text that shows the glyphs (decimal codes)
  glyph 221                   then 16 rows of 8 '#' (set) or '.' (clear)
At most 5 glyphs. A terminal cannot load shapes, so today the viewer only
checks them.

Stripping a program (strip, objcopy, cmake --install --strip, install -s)
drops the attached text: install attached programs as they are, for example
with CMake's install(PROGRAMS).
)";

// The have flags tell a value given as empty from one not given: --date= shows no date, while
// leaving the option out lets run fill in a default.
struct Options {
  std::string textFile, output, viewer, logoFile, glyphFile;
  bool haveTitle = false, haveDate = false, haveName = false, haveTabs = false;
  bool raw = false;
  int tabWidth = 8;
  std::string title, date, name, defaults = kStandardOptions;
};

// Wrong usage ends with status 2 and a pointer to --help; refuse gives status 1 for inputs that
// cannot be used and for failures while writing.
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

// SOURCE_DATE_EPOCH is shown in UTC, so the same value gives the same date in every time zone; the
// file's own time is shown in local time. With no usable time, as is usual for standard input, the
// result is empty and the field shows no date.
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
                " characters; the field holds at most " + std::to_string(width));
  // The bytes are looked at as unsigned, so code page 437 characters from 128 up pass; as signed
  // char they would be below 32 and be refused.
  for (unsigned char c : value)
    if (c < 32 || c == 127) return fail(std::string(option) + ": control characters are not allowed");
  if (value.find("<<") != std::string::npos || value.find(">>") != std::string::npos)
    return fail(std::string(option) + ": '<<' and '>>' are not allowed");
  std::string padded = value;
  // Padding to the full width makes the patch cover all of the old value: NOTES in a field of 8
  // becomes NOTES and three blanks.
  padded.resize(width, ' ');
  return padded;
}

// An identity field of the viewer: `open` + width bytes + `close`, found
// exactly once in its image.
struct Field {
  std::string open;
  int width;
  std::string close;
  // Must be exactly `width` bytes, as fieldValue returns it: a shorter value would leave old bytes
  // behind and a longer one would run over `close`.
  std::string value;
  const char* what;
  // Offsets of `open` from the start of the image, filled in by copyViewer, which accepts exactly
  // one.
  std::vector<std::uint64_t> found{};
};

// Copies the viewer's image (its first `end` bytes) to `out`, finds every
// field in it and patches each. The image passes through in pieces with an
// overlap of one field, so no field is missed where two pieces meet and the
// viewer never has to fit in memory.
Result<void> copyViewer(RandomAccessFile& viewer, std::uint64_t end, const std::string& path, AtomicOutput& out,
                        std::vector<Field>& fields, std::vector<char>& buffer) {
  std::size_t longest = 0;
  // With the widths from the help the title is longest: 6 + 30 + 2 = 38 bytes, so search keeps the
  // last 37 bytes of a window back for the next piece.
  for (const auto& f : fields) longest = std::max(longest, f.open.size() + f.width + f.close.size());
  const std::uint64_t start = out.size();
  std::string window;  // image bytes from `windowAt` on, not yet searched to the end
  std::uint64_t windowAt = 0;
  std::uint64_t copied = 0;
  // Looks for fields that start before `limit`, then drops that part. With a window of 131072
  // bytes and a longest field of 38, limit is 131035: a field starting at 131034 still ends inside
  // the window, and one starting later is found with the next piece. A window shorter than 38
  // bytes gives limit 0 and just grows.
  auto search = [&](bool last) {
    // Every start before `limit` has room for the longest field in the window.
    const std::size_t limit = last ? window.size() : window.size() - std::min(window.size(), longest - 1);
    for (auto& f : fields) {
      const std::size_t length = f.open.size() + f.width + f.close.size();
      // The next try starts one byte on, not behind the match, because markers can overlap: a run
      // of five > holds >>>> twice.
      for (std::size_t at = window.find(f.open); at != std::string::npos && at < limit;
           at = window.find(f.open, at + 1))
        if (at + length <= window.size() && window.compare(at + f.open.size() + f.width, f.close.size(), f.close) == 0)
          f.found.push_back(windowAt + at);
    }
    // All fields must have been searched before this part goes, and windowAt moves with it so that
    // found offsets stay relative to the image.
    window.erase(0, limit);
    windowAt += limit;
  };
  auto passed = readPieces(viewer, 0, end, path, buffer, [&](std::string_view piece) -> Result<void> {
    window.append(piece);
    copied += piece.size();
    // Nothing follows the piece that completes `end` bytes, so its tail must be searched now
    // instead of being kept back.
    search(copied == end);
    return out.append(piece);
  });
  if (!passed) return passed;
  // Patching waits until the whole image is searched, since a second occurrence may turn up late
  // and it would then be unclear which one the viewer reads.
  for (const auto& f : fields) {
    if (f.found.empty()) return fail(path + ": no " + f.what + " field found (is this a DOLV viewer?)");
    if (f.found.size() > 1)
      return fail(path + ": the " + f.what + " field occurs " + std::to_string(f.found.size()) + " times");
    // `found` counts from the start of the image and writeAt from the start of the output, hence
    // `start`. Only the bytes between the markers change, so a later run can find the field in the
    // output again.
    if (auto patched = out.writeAt(start + f.found[0] + f.open.size(), f.value); !patched) return patched;
  }
  return {};
}

// A date as the status line shows one: "/" third and sixth, as in 12/25/24
// or 12/25/24 18:30. An empty date shows none.
bool looksLikeDate(const std::string& date) {
  return date.empty() || (date.size() >= 6 && date[2] == '/' && date[5] == '/');
}

// A value typed in a UTF-8 terminal, as code page 437 like the text.
std::string inCp437(const std::string& value) {
  TextSurvey survey;
  survey.add(value);
  survey.finish();
  if (!survey.utf8()) return value;
  // Tab width 0 leaves tabs in, and fieldValue then refuses them as control characters instead of
  // seeing them silently turned into blanks.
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

// Appends the document block and the text: the text as it stands when it
// needs nothing done (indexed by `asItStands` on the first reading), else
// converted on a second reading, with its block written last over room kept
// for it. The lines of a converted text are those the survey counted.
Result<ConversionNotes> appendText(AtomicOutput& out, HostFile& text, std::uint64_t textSize, const Options& o,
                                   const TextSurvey& survey, LineIndexer& asItStands, std::vector<char>& buffer) {
  // One reason is enough to convert. Text in code page 437 with uniform line ends and tabs kept by
  // --tabs=0 is copied byte for byte, as is anything under --raw.
  const bool convert = !o.raw && (survey.utf8() || (survey.tabs() > 0 && o.tabWidth > 0) || survey.lineEndsNeedWork());
  if (!convert) {
    // The first reading ignored what the indexer refused; on this path its result is needed, so a
    // refusal ends the run here.
    auto index = asItStands.finish();
    if (!index.ok()) return fail(o.textFile + ": " + index.error());
    if (auto written = out.append(encodeDocumentBlock(*index)); !written) return fail(written.error());
    if (auto copied = out.appendCopy(text, o.textFile, textSize); !copied) return fail(copied.error());
    return ConversionNotes{};
  }
  const std::int64_t lines = survey.lines();
  if (lines > kMaxLines)
    return fail(o.textFile + ": line " + std::to_string(kMaxLines + 1) + ": more than " + std::to_string(kMaxLines) +
                " lines");
  const std::uint64_t blockAt = out.size();
  // One entry more than there are lines: 3 lines need 4 entries behind the header.
  const std::size_t blockBytes =
      layout::kDocumentHeaderBytes + layout::kIndexEntryBytes * static_cast<std::size_t>(lines + 1);
  // The block stands before the text but its index is known only after converting, so zeros hold
  // its place and writeAt fills it in at the end. Appending it later would put it behind the text.
  if (auto kept = out.append(std::string(blockBytes, '\0')); !kept) return fail(kept.error());

  const std::string terminator = survey.mostUsedEnd();
  TextConverter converter(survey.utf8(), o.tabWidth, terminator);
  LineIndexer indexer(terminator);
  std::string converted;
  // Indexes and writes what has been converted so far, then empties `converted`, so that the index
  // describes the very bytes in the output and the converted text does not pile up in memory.
  auto put = [&]() -> Result<void> {
    if (auto added = indexer.add(converted); !added) return fail(o.textFile + ": " + added.error());
    auto written = out.append(converted);
    converted.clear();
    return written;
  };
  auto copied = readPieces(text, 0, textSize, o.textFile, buffer, [&](std::string_view piece) {
    converter.convert(piece, converted);
    return put();
  });
  if (!copied) return fail(copied.error());
  // finish may still add to `converted`, so put has to run once more; without it those bytes would
  // be missing from both output and index.
  converter.finish(converted);
  if (auto last = put(); !last) return fail(last.error());
  // The flag tells the indexer whether the survey counted more lines than it has so far, say 5
  // against 4.
  auto index = indexer.finish(lines > indexer.lines());
  if (!index.ok()) return fail(o.textFile + ": " + index.error());
  std::string block = encodeDocumentBlock(*index);
  // The room was measured by the survey's count. A larger block would overwrite the start of the
  // text and a smaller one leave zeros in front of it, so any difference ends the run before the
  // block is written.
  if (block.size() != blockBytes)
    return fail(o.textFile + ": the converted text has " + std::to_string(index->lineCount) + " lines, not " +
                std::to_string(lines));
  if (auto written = out.writeAt(blockAt, block); !written) return fail(written.error());
  return converter.notes();
}

Result<int> parseTabs(const std::string& value) {
  // Order matters: the value is known to be one to three digits before stoi sees it, so stoi can
  // neither throw nor overflow. 007 passes as 7; 101 and -1 are refused.
  if (value.empty() || value.size() > 3 || value.find_first_not_of("0123456789") != std::string::npos ||
      std::stoi(value) > kMaxTabWidth)
    return fail("--tabs: '" + value + "' is not a number from 0 to " + std::to_string(kMaxTabWidth));
  return std::stoi(value);
}

// Works in stages: read the arguments, fill in defaults, check the fields and small files, read
// the text once, and only then create the output, copy the viewer and append the blocks and text.
// Each stage returns at its first failure, so bad arguments or unreadable inputs are reported
// before anything is written.
int run(int argc, char** argv) {
  Options o;
  std::vector<std::string> plain;
  bool optionsEnded = false;
  std::string tabs;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // A lone - is standard input, not an option, and after -- even names that start with a dash
    // are files.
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
    if (arg == "--raw") {
      o.raw = true;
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
        {"--viewer", &o.viewer}, {"--tabs", &tabs},
    };
    std::string* target = nullptr;
    for (const auto& [known, field] : valued)
      if (name == known) target = field;
    if (!target) {
      if (name.starts_with("--")) return usageError("unrecognized option '" + name + "'");
      return usageError("invalid option -- '" + name.substr(1, 1) + "'");
    }
    if (!inlineValue) {
      // The next argument is taken whatever it looks like, so a value may start with a dash.
      if (i + 1 >= argc) return usageError("option '" + name + "' requires an argument");
      value = argv[++i];
    }
    *target = value;
    if (target == &o.title) o.haveTitle = true;
    if (target == &o.date) o.haveDate = true;
    if (target == &o.name) o.haveName = true;
    if (target == &tabs) o.haveTabs = true;
  }
  if (plain.empty()) return usageError("no text file given");
  if (plain.size() > 1) return usageError("one text file only ('" + plain[1] + "' is extra)");
  if (o.output.empty()) return usageError("no output given (-o OUTPUT)");
  // Parsed after the loop, so only the last --tabs has to be valid. The flag makes an empty
  // --tabs= an error instead of the default of 8.
  if (o.haveTabs) {
    auto width = parseTabs(tabs);
    if (!width) return usageError(width.error());
    o.tabWidth = *width;
  }
  o.textFile = plain[0];
  if (o.viewer.empty()) {
    std::string dir = ownDirectory();
    if (dir.empty()) return refuse("cannot tell where dolv-attach lives; name the viewer with --viewer");
    o.viewer = dir + "/dolv-bare";
  }

  if (!o.haveTitle) o.title = o.textFile == "-" ? "" : baseName(o.textFile).substr(0, kTitleWidth);
  if (!o.haveDate) o.date = defaultDate(o.textFile);
  if (!o.haveName) {
    // For example, bin/notes-2025 gives NOTES-20: eight characters, with only the letters a to z
    // turned into capitals.
    o.name = baseName(o.output).substr(0, kNameWidth);
    for (char& c : o.name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  // Converted before the width is checked, since the field counts bytes: é takes two in UTF-8 and
  // one in code page 437. With --raw the title keeps its bytes as well.
  if (!o.raw) o.title = inCp437(o.title);
  auto title = fieldValue("--title", o.title, kTitleWidth);
  if (!title.ok()) return refuse(title.error());
  if (!looksLikeDate(o.date))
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
      return refuse(o.output + ": the output is " + *input + " itself; name another output");

  GlyphBlock glyphs;
  if (!o.glyphFile.empty()) {
    auto source = readWholeFile(o.glyphFile, kSmallFileLimit);
    if (!source.ok()) return refuse(source.error());
    auto parsed = parseGlyphText(*source);
    if (!parsed.ok()) return refuse(o.glyphFile + ": " + parsed.error());
    glyphs = std::move(*parsed);
  }
  std::string logo;
  if (!o.logoFile.empty()) {
    auto source = readWholeFile(o.logoFile, kSmallFileLimit);
    if (!source.ok()) return refuse(source.error());
    auto parsed = parseLogoText(*source);
    if (!parsed.ok()) return refuse(o.logoFile + ": " + parsed.error());
    logo = std::move(*parsed);
  }

  // The first reading of the text: what it is, and its lines as they stand.
  std::vector<char> buffer(kPieceBytes);
  // openText keeps a copy of a pipe, so the text can be read a second time by appendText.
  auto text = openText(o.textFile);
  if (!text.ok()) return refuse(text.error());
  // The size is taken once and used for both readings, so bytes added to the file in the meantime
  // are left out.
  const std::uint64_t textSize = (*text)->size();
  TextSurvey survey;
  LineIndexer asItStands;
  auto surveyed = readPieces(**text, 0, textSize, o.textFile, buffer, [&](std::string_view piece) -> Result<void> {
    if (!o.raw) survey.add(piece);
    (void)asItStands.add(piece);  // its reason counts only if the text is kept as it stands
    return {};
  });
  if (!surveyed) return refuse(surveyed.error());
  survey.finish();

  auto viewerFile = openHostFile(o.viewer);
  if (!viewerFile.ok()) return refuse(viewerFile.error() + " (name the viewer with --viewer)");
  auto end = imageEnd(**viewerFile);
  if (!end.ok()) return refuse(o.viewer + ": " + end.error());

  // From here on a return or exception destroys the AtomicOutput, which removes the temporary
  // file; what stood at the output path stays until commit.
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
  // The parts go in a fixed order: image, glyphs, logo, document block, text. These two are
  // encoded even if no file was given for them.
  if (auto written = out.append(encodeGlyphBlock(glyphs) + encodeLogoBlock(logo)); !written)
    return refuse(written.error());

  auto notes = appendText(out, **text, textSize, o, survey, asItStands, buffer);
  if (!notes.ok()) return refuse(notes.error());
  if (auto committed = out.commit(); !committed) return refuse(committed.error());
  // Printed only after commit, so the notes speak of an output that is in place.
  printNotes(o.textFile, *notes, o.tabWidth, survey.mostUsedEnd());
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
