#include "config/setup.h"

#include <string>

#include "config/init_file.h"
#include "config/options.h"
#include "config/tokenizer.h"
#include "config/usage.h"
#include "screen/render.h"

namespace dolv {
namespace {

constexpr std::string_view kInvalidForeground = "Invalid foreground color";
constexpr std::string_view kInvalidBackground = "Invalid background color";

struct ColourPair {
  int foreground;
  int background;
};
// Entries 1 to 5: regular text, status line, marked text, found text, spare.
constexpr ColourPair kColourDisplay[6] = {{7, 0}, {15, 0}, {15, 1}, {15, 7}, {14, 3}, {12, 7}};
constexpr ColourPair kMonochromeScheme[6] = {{7, 0}, {15, 0}, {0, 7}, {0, 7}, {15, 6}, {15, 6}};
// NO_COLOR: drawn without colours, a background shows as reverse video and a
// bright foreground as bold, so the status line and the marks are reversed
// and found text is bold as well.
constexpr ColourPair kOwnColourScheme[6] = {{7, 0}, {7, 0}, {0, 7}, {0, 7}, {15, 7}, {15, 7}};

void putScheme(ColourTable& table, const ColourPair (&scheme)[6]) {
  for (int k = 1; k <= 5; ++k) {
    table.entry[k].foreground = scheme[k].foreground;
    table.entry[k].background = scheme[k].background;
  }
}

}  // namespace

std::optional<int> configurationSetup(ConfigContext& context) {
  Settings& settings = context.settings;
  settings = Settings{};
  putScheme(settings.colours, kColourDisplay);

  CombinedOptions combined = buildCombinedOptionString(context);
  TokenList tokens = tokenize(combined.text);

  // NO_COLOR asks for monochrome as a /MONO right after the stored defaults
  // would (their "/-MONO" would cancel one in front of them), so any colour
  // option of the init file, the DOLV variable or the command line still wins.
  int monochromeFromSlot = 0;
  const bool noColour = !context.system.environmentValue("NO_COLOR").empty();
  if (noColour) {
    int defaultSlots = 0;
    tokenize(std::string_view(combined.text).substr(0, combined.defaultLength), &defaultSlots);
    monochromeFromSlot = defaultSlots + 1;
  }
  if (auto status = applyOptions(context, tokens, monochromeFromSlot)) return status;

  if (settings.fileSpec.empty()) settings.fileSpec = "*.*";
  if (!settings.colourOptionApplied && settings.monochrome) {
    settings.ownColours = noColour;
    putScheme(settings.colours, noColour ? kOwnColourScheme : kMonochromeScheme);
  }

  Console& console = context.console;
  for (int k = 1; k <= 5; ++k) {
    const ColourEntry& entry = settings.colours.entry[k];
    std::string_view message;
    int value = 0;
    if (entry.foreground < 0 || entry.foreground > 15) {
      message = kInvalidForeground;
      value = entry.foreground;
    } else if (entry.background < 0 || entry.background > 7) {
      message = kInvalidBackground;
      value = entry.background;
    } else {
      continue;
    }
    console.printText(message, false);
    console.printNumber(value, true);
    return showUsageScreen(context);
  }

  for (int k = 1; k <= 5; ++k) {
    ColourEntry& entry = settings.colours.entry[k];
    entry.attribute = makeAttribute(entry.foreground, entry.background);
  }

  context.view.rulerTemplate = buildRulerTemplate();
  context.view.rulerOn = 0;
  context.view.rulerColumn = 0;
  return std::nullopt;
}

}  // namespace dolv
