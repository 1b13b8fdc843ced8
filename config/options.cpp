/*
 * Applies the option tokens to the settings slot by slot, so a later option overrides an earlier
 * one for the same field. applyOptions compares an upper-cased copy of the token but takes titles,
 * control strings and the list file's name from the token as typed. Branch order matters, because
 * a broad prefix such as /P or /T would swallow the longer options it begins. Numbers go through
 * numericValue, which reads a leading number and gives 0 when there is none, and roundHalfEven.
 * Help, version and unexpected tokens end the walk early, leaving the settings changed so far as
 * they are.
 */
#include "config/options.h"

#include <algorithm>
#include <cmath>

#include "config/control_string.h"
#include "config/usage.h"

namespace dolv {
namespace {

std::string trimTrailingBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The clamp comes before the cast, so even a very long run of digits fits an int.
int colourValue(std::string_view text) { return static_cast<int>(roundHalfEven(std::clamp(numericValue(text), -99.0, 999.0))); }

// A start past the end gives an empty view, where substr would throw; a short colour token
// therefore reads as 0.
std::string_view mid(std::string_view text, std::size_t start, std::size_t count) {
  return start < text.size() ? text.substr(start, count) : std::string_view{};
}

// Entry 1 from the token itself (characters 8-9 and 10), entries 2 to 5 from
// the slots after it while they hold three characters of a value above 0.
// Returns how many slots were taken; slots past 20 do not exist.
int applyColourGroups(Settings& settings, const TokenList& tokens, int e) {
  settings.colourOptionApplied = true;
  ColourEntry* entry = settings.colours.entry;
  const std::string& token = tokens[e];
  // "/COLOR=" fills indexes 0 to 6, so "/COLOR=141" gives foreground 14 and background 1.
  entry[1].foreground = colourValue(mid(token, 7, 2));
  entry[1].background = colourValue(mid(token, 9, 1));
  int taken = 0;
  for (int group = 2; group <= 5; ++group) {
    int slot = e + group - 1;
    if (slot > kTokenSlots) break;
    const std::string& text = tokens[slot];
    // "070" gives foreground 7 and background 0, while "000" ends the groups. Entries not reached
    // keep their earlier colours.
    if (text.size() != 3 || numericValue(text) <= 0) break;
    entry[group].foreground = colourValue(mid(text, 0, 2));
    entry[group].background = colourValue(mid(text, 2, 1));
    ++taken;
  }
  return taken;
}

void printUnexpected(Console& console, const std::string& token) {
  console.printText(std::string(kUnexpectedParameter) + "\"", false);
  console.printGlyphs(token, false);
  console.printText("\"", true);
}

}  // namespace

// The length never changes, so an offset found in the upper-cased copy is valid in the typed token
// too.
std::string upperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Reading stops at the first character that does not fit: "12AB" gives 12, "-.5" gives -0.5 and
// "AB" gives 0.
double numericValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  double sign = 1;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) sign = text[i++] == '-' ? -1 : 1;
  double value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') value = value * 10 + (text[i++] - '0');
  if (i < text.size() && text[i] == '.') {
    double scale = 0.1;
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      value += (text[i] - '0') * scale;
      scale /= 10;
    }
  }
  return sign * value;
}

double roundHalfEven(double value) {
  // Past 2^52 every double is whole already (and infinities stay as they are).
  if (!(value > -4.5e15 && value < 4.5e15)) return value;
  // The range check above keeps this cast defined. The parity of the whole part then settles ties:
  // 2.5 becomes 2, 3.5 becomes 4 and -2.5 becomes -2.
  const auto whole = static_cast<std::int64_t>(value);  // toward zero
  const double fraction = value - static_cast<double>(whole);
  std::int64_t rounded = whole;
  if (fraction > 0.5 || (fraction == 0.5 && whole % 2 != 0)) ++rounded;
  if (fraction < -0.5 || (fraction == -0.5 && whole % 2 != 0)) --rounded;
  return static_cast<double>(rounded);
}

void applyAttachedDocument(Settings& settings, const IdentityMarkers& markers) {
  settings.attachedDocument = true;
  settings.documentTitle = trimTrailingBlanks(markers.title);
  settings.documentDate = trimTrailingBlanks(markers.date);
  const std::string& date = settings.documentDate;
  // Only text with slashes at indexes 2 and 5, as in "01/02/90", stays a date. Other text is
  // joined directly to the title and the date is left empty.
  if (!(date.size() >= 6 && date[2] == '/' && date[5] == '/')) {
    settings.documentTitle += date;
    settings.documentDate.clear();
  }
}

// Nothing is returned when the walk reaches the end; a number means it stopped early and later
// slots were not applied.
std::optional<int> applyOptions(ConfigContext& context, TokenList& tokens, int monochromeFromSlot) {
  Settings& settings = context.settings;
  Console& console = context.console;
  bool monochromeSet = monochromeFromSlot == 0;
  for (int e = 1; e <= kTokenSlots; ++e) {
    // Runs before the slot is applied, so a /COLOR from that slot on still wins over it. The test
    // is ">=" because colour groups can carry e past the slot: with 4 given, /COLOR= in slot 2
    // taking two groups goes on at 5.
    if (!monochromeSet && e >= monochromeFromSlot) {
      settings.monochrome = true;
      monochromeSet = true;
    }
    std::string& token = tokens[e];
    if (settings.debug && !token.empty()) {
      console.printText(kDebugPrefix, false);
      console.printGlyphs(token, true);
    }
    // Changes the list itself, so an unexpected "-x" is reported as "/x".
    if (!token.empty() && token[0] == '-') token[0] = '/';
    const std::string upper = upperAscii(token);
    if (upper.empty() || upper.find_first_not_of('*') == std::string::npos) continue;

    auto is = [&](std::string_view a, std::string_view b = {}) { return upper == a || (!b.empty() && upper == b); };
    auto starts = [&](std::string_view prefix) { return upper.compare(0, prefix.size(), prefix) == 0; };
    // The min keeps substr from throwing when the token is shorter than n.
    auto typedRest = [&](std::size_t n) { return token.substr(std::min(n, token.size())); };

    if (is("/?", "/HELP")) return showUsageScreen(context);
    // The Unix spellings: "--help" and "--version" arrive as /-HELP and
    // /-VERSION, and a help asked for this way is no error.
    if (is("/-HELP")) return showUsageScreen(context, 0, 0);
    if (is("/-VERSION")) {
      console.printText(kVersionLine, true);
      return 0;
    }
    if (starts("/AFTERF=")) {
      settings.fullTrailer = decodeControlString(typedRest(8));
    } else if (starts("/AFTERP=")) {
      settings.partialTrailer = decodeControlString(typedRest(8));
    } else if (is("/COLOR", "/-MONO")) {
      settings.monochrome = false;
    } else if (starts("/COLOR=")) {
      // Skips the slots taken as colours; otherwise "070" would be handled as a file spec.
      e += applyColourGroups(settings, tokens, e);
    } else if (is("/DATE=NONE")) {
      settings.documentDate.clear();
    } else if (is("/DEBUG")) {
      settings.debug = true;
    } else if (is("/-DOS")) {
      settings.dosAccess = false;
    } else if (is("/DOS")) {
      settings.dosAccess = true;
    } else if (is("/EGA", "/VGA")) {
      // Acted on when the screen starts, once /FIT or /-FIT is known.
      settings.largestMode = true;
    } else if (is("/FIT") || is("/-FIT")) {
      settings.fitWindow = upper == "/FIT";
    } else if (is("/LWRAP") || is("/-LWRAP")) {
      settings.wrapLines = upper == "/LWRAP";
    } else if (is("/H") || is("/-I") || starts("/INDENT=")) {  // NOLINT(bugprone-branch-clone)
      // accepted; /-I acts when the init file is chosen. Each empty branch
      // keeps its options from the branches below it.
    } else if (starts("/INITT=")) {
      settings.narrowInit = decodeControlString(typedRest(7));
    } else if (starts("/INITW=")) {
      settings.wideInit = decodeControlString(typedRest(7));
    } else if (starts("/I") && upper.find('.') != std::string::npos) {
      // the init file's name, taken when the init file is chosen
    } else if (is("/INUL:", "/INULL") || is("/KEEP", "/-KEEP")) {
    } else if (is("/MONO", "/-COLOR")) {
      settings.monochrome = true;
    } else if (is("/-MOUSE")) {
      context.run.mouseButtons = 0;
    } else if (is("/MOUSE")) {
      // Also reached when an earlier /-MOUSE set the count to 0; /MOUSE does not bring the buttons
      // back.
      if (context.run.mouseButtons == 0) {
        console.beep();
        console.printText(kMouseIgnored, true);
        console.pause(1);
      }
    } else if (starts("/PORT=")) {
      settings.printerPort = upper.substr(6);
    } else if (starts("/PTYPE=")) {
    } else if (starts("/P")) {
      // Comes after /PORT= and /PTYPE=, which also start with /P. "/Plpt2" gives "LPT2".
      settings.printerPort = upper.substr(2);
    } else if (is("/Q") || is("/TIME", "/-TIME")) {
    } else if (starts("/TITLE=")) {
      settings.documentTitle = typedRest(7);
    } else if (is("/TRUNC") || starts("/T") || is("/WRAP")) {
    } else if (upper[0] == '/' && numericValue(std::string_view(upper).substr(1)) > 0) {
      // A line past 32767 does not fit the 16-bit start line: it is taken
      // as the last line there can be; one below a half still means line 1.
      double line = std::min(numericValue(std::string_view(upper).substr(1)), double{kLargestStartLine});
      settings.startLine = static_cast<std::int32_t>(std::max(roundHalfEven(line), 1.0));
    } else if (upper == ".") {
      // Replaces both title and date, so /TITLE= or /DATE=NONE lasts only when it comes after the
      // ".".
      applyAttachedDocument(settings, context.markers);
    } else if (upper[0] == '@') {
      settings.listFileName = typedRest(1);
    } else if (upper[0] == '/') {
      printUnexpected(console, token);
      return showUsageScreen(context);
    } else if (settings.fileSpec.empty()) {
      // Taken only while no file spec is set; a second one ends the walk below.
      settings.fileSpec = upper;
    } else {
      printUnexpected(console, token);
      return showUsageScreen(context, 255);
    }
  }
  // Reached with the flag unset when the given slot lies past the last one the loop visited.
  if (!monochromeSet) settings.monochrome = true;
  return std::nullopt;
}

}  // namespace dolv
