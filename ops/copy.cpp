#include "ops/copy.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "config/case_fold.h"
#include "config/file_spec.h"
#include "document/document.h"
#include "ops/status_line.h"
#include "ops/viewer.h"
#include "screen/screen_size.h"
#include "screen/wrap_view.h"
#include "screen/wait_for_key.h"

namespace dolv {
namespace {

const std::vector<std::string> kSpoolerCommand = {"lp", "-s", "-o", "raw"};
constexpr std::string_view kPrinterDevices[] = {"LPT1", "LPT2", "LPT3", "PRN"};

// An opened destination and the name the status row shows for it.
struct Destination {
  std::unique_ptr<OutputFile> out;
  std::string shown;
};

// "Cannot write NAME: REASON"; a reason that already starts with the name
// (the file services put the path in front) is not given the name twice.
std::string cannotWrite(std::string_view name, const std::string& reason) {
  // A device name's own colon serves as the separator: "Cannot write LPT1: ...".
  std::string prefix = std::string(name) + (!name.empty() && name.back() == ':' ? " " : ": ");
  if (reason.compare(0, prefix.size(), prefix) == 0) return "Cannot write " + reason;
  return "Cannot write " + prefix + reason;
}

std::string statusField(const Viewer& viewer) {
  if (!viewer.run.messageField.empty()) return viewer.run.messageField;
  return "\\" + std::string(78, ' ') + "\\";
}

void showOnStatusRow(Viewer& viewer, const std::string& line, bool keepCause = false) {
  showStatusLine(viewer.console, statusField(viewer), viewer.view.pageLines + 5, line, keepCause);
}

// A failed copy, print or eject: a beep and the reason on the status row.
void reportFailure(Viewer& viewer, const std::string& line, bool keep) {
  const ColourEntry& status = viewer.settings.colours.status();
  viewer.console.beep();
  viewer.console.setColours(status.foreground, status.background);
  showOnStatusRow(viewer, line, true);
  if (keep) viewer.run.keepRow = viewer.view.pageLines + 5;
}

// Waits for the next key string without spinning.
std::string nextKey(Console& console) {
  while (true) {
    std::string key = console.pollKey();
    if (!key.empty()) return key;
    console.waitForInput(-1);
  }
}

Result<Destination> openDevice(Viewer& viewer, std::string_view name) {
  std::string device = foldCase(name.substr(0, name.size() - 1));
  if (std::find(std::begin(kPrinterDevices), std::end(kPrinterDevices), device) == std::end(kPrinterDevices))
    return fail(cannotWrite(name, "not a printer (use LPT1: to LPT3: or PRN:)"));
  Destination d{nullptr, std::string(name)};
  // The override names a file or device path for this printer, such as a
  // capture file or /dev/usb/lp0.
  std::string path = viewer.system.environmentValue("DOLV_" + device);
  if (!path.empty()) {
    auto out = viewer.fs.openOutput(path, OpenMode::Append);
    if (!out) return fail(cannotWrite(name, out.error()));
    d.out = std::move(out.value());
    return d;
  }
  auto out = viewer.system.openSpooler(kSpoolerCommand);
  if (!out) return fail(cannotWrite(name, out.error()));
  d.out = std::move(out.value());
  return d;
}

// The host path that the printer port setting names when it is not a
// device: checked and resolved as a typed file name is.
Result<std::string> portPath(Viewer& viewer, std::string_view port) {
  FileSpec spec = EXTFSPEC(viewer.fs, port, "");
  if (spec.specStatus != SpecStatus::Valid)
    return fail(cannotWrite(spec.hostPath.empty() ? port : spec.hostPath, "invalid file name"));
  return spec.hostPath;
}

// `asked`, when not null, is what the dialog found at the name when it
// asked about it (or found nothing to ask about).
Result<Destination> openFile(Viewer& viewer, const std::string& host, OpenMode mode, const FileIdentity* asked) {
  std::string_view name = std::string_view(host).substr(host.find_last_of('/') + 1);
  if (name.find_first_of("*?") != std::string_view::npos) return fail(cannotWrite(host, "the name holds wildcards"));
  auto out = asked ? viewer.fs.openOutput(host, mode, *asked) : viewer.fs.openOutput(host, mode);
  if (!out) return fail(cannotWrite(host, out.error()));
  return Destination{std::move(out.value()), host};
}

// `name` is a device, the printer port setting, or the host path of a copy
// target that the dialog has checked. A printer port that names a file is
// only ever appended to, by a print and by an eject alike.
Result<Destination> openDestination(Viewer& viewer, std::string_view name, OpenMode fileMode, bool printer,
                                    const FileIdentity* asked = nullptr) {
  if (name.empty()) return fail("Cannot write: no destination named");
  if (name.back() == ':') return openDevice(viewer, name);
  if (!printer) return openFile(viewer, std::string(name), fileMode, asked);
  auto host = portPath(viewer, name);
  if (!host) return fail(host.error());
  return openFile(viewer, host.value(), OpenMode::Append, nullptr);
}

// Whether a failure is that of a file no longer the one the dialog asked
// about: the dialog then asks again.
bool changedSinceAsked(const std::string& reason) {
  return std::string_view(reason).ends_with(FileSystem::kChangedSinceAsked);
}

enum class Written { Done, Changed };
Written writeRange(Viewer& viewer, int first, int last, std::string_view destination, char openMode,
                   const FileIdentity* asked);

}  // namespace

namespace {

// Asks whether to append to or overwrite the file at `host` when there is
// one (one that cannot be read counts), remembering which file was asked
// about, or that there was none; a new name is overwritten, that is made.
// False when the user stops the dialog.
bool askAboutExisting(Viewer& viewer, const std::string& host, char& openMode, FileIdentity& asked) {
  Console& console = viewer.console;
  openMode = 'O';
  asked = host.empty() ? FileIdentity{} : viewer.fs.identify(host);
  if (!asked.exists || viewer.fs.pathKind(host) != FileSystem::PathKind::File) return true;
  console.moveCursor(4, 1);
  console.clearToEndOfRow();
  console.printText(kFileExistsQuestion, false);
  while (true) {
    std::string key = foldCase(nextKey(console));
    if (key == "A" || key == "O") {
      openMode = key[0];
      return true;
    }
    if (key == "\x1b") return false;
  }
}

}  // namespace

void copyDialog(Viewer& viewer, std::string_view mode) {
  Console& console = viewer.console;
  const ColourEntry& status = viewer.settings.colours.status();
  const bool marked = viewer.marks.markTop > 0;
  const bool copy = mode == "COPY";

  console.moveCursor(2, 1);
  console.setColours(status.foreground, status.background);
  console.clearToEndOfRow();
  console.printText(std::string(mode) + std::string(marked ? kRangeQuestionMarked : kRangeQuestion), false);

  std::string choice;
  while (true) {
    std::string key = foldCase(nextKey(console));
    if (key == "F" || key == "S" || key == "\x1b" || (marked && key == "M")) {
      choice = key;
      break;
    }
    console.beep();
  }

  std::string destination;
  char openMode = 'A';
  FileIdentity asked;
  if (copy) {
    console.moveCursor(3, 1);
    console.clearToEndOfRow();
    console.printText(kFileNamePrompt, false);
    std::string name = console.readLine();
    if (name.empty() || name == "\x1b") return;
    // The question looks at the very file the copy writes: the host path of
    // the check below, there whether it can be read or not.
    FileSpec spec = EXTFSPEC(viewer.fs, name, "");
    if (!askAboutExisting(viewer, spec.hostPath, openMode, asked)) return;
    if (spec.specStatus != SpecStatus::Valid) {
      console.moveCursor(4, 1);
      console.beep();
      console.clearToEndOfRow();
      console.printText(kInvalidFileName, true);
      waitForKey(console, 50, viewer.run.mouseButtons);
      return;
    }
    destination = spec.hostPath;
  } else {
    destination = viewer.settings.printerPort;
  }

  int first = 0, last = 0;
  if (choice == "F") {
    first = 1;
    last = viewer.document.lineCount;
  } else if (choice == "M") {
    first = viewer.marks.markTop;
    last = viewer.marks.markBottom;
  } else if (choice == "S") {
    // The lines shown from the top line (23 at most under /-FIT, in every
    // screen mode); a terminal too short to show them all gives the lines it shows.
    const int shown = screenCopyLines(viewer.console, viewer.view);
    first = viewer.view.topLine;
    last = viewer.view.topLine + shown - 1;
    // In the wrap view: the lines whose rows are shown.
    if (viewer.view.wrap) last = lastLineShown(viewer.console, viewer.document, viewer.view);
  } else {
    return;
  }
  // A file that is no longer the one asked about (replaced, say, by a link
  // to another file) is not written: the question is asked again, about
  // what is there now.
  while (writeRange(viewer, first, last, destination, openMode, copy ? &asked : nullptr) == Written::Changed)
    if (!askAboutExisting(viewer, destination, openMode, asked)) return;
}

void writeLines(Viewer& viewer, int first, int last, std::string_view destination, char openMode) {
  (void)writeRange(viewer, first, last, destination, openMode, nullptr);
}

namespace {

Written writeRange(Viewer& viewer, int first, int last, std::string_view destination, char openMode,
                   const FileIdentity* asked) {
  const Document& doc = viewer.document;
  const Settings& settings = viewer.settings;
  const std::int32_t lastLine = std::clamp<std::int32_t>(std::min<std::int32_t>(last, doc.lineCount), 0, doc.lineCount);
  const std::int32_t firstLine = std::clamp<std::int32_t>(first, 1, std::max(doc.lineCount, 1));
  const std::int64_t startPosition = std::max<std::int64_t>(lineStart(doc, firstLine), 1);
  std::int64_t endPosition = 0;
  if (lastLine >= 1 && doc.textBytes >= 0) {
    // A text kept as written: each line with its own line end, the last one
    // too (so a whole copy is the text), up to the text's end, where the
    // index lies behind a last line without a line end.
    endPosition = std::min(nextLineStart(doc, lastLine) - 1, doc.textStart + documentLength(doc));
  } else if (lastLine >= 1) {
    // A first-version text: through the first byte of the last line's line end.
    endPosition = lineStart(doc, lastLine) + lineLength(doc, lastLine);
  }
  // A range that holds no line (an empty document) writes no text.
  const std::int64_t count = std::max<std::int64_t>(endPosition - startPosition + 1, 0);

  const OpenMode fileMode = openMode == 'A' ? OpenMode::Append : OpenMode::Overwrite;
  const bool printer = destination == settings.printerPort;
  auto opened = openDestination(viewer, destination, fileMode, printer, asked);
  if (!opened) {
    if (asked && changedSinceAsked(opened.error())) return Written::Changed;
    reportFailure(viewer, opened.error(), true);
    return Written::Done;
  }
  Destination& d = opened.value();

  showOnStatusRow(viewer, "Copying " + std::to_string(count) + " bytes to " + d.shown);
  viewer.run.keepRow = viewer.view.pageLines + 5;
  // A slow printer, a FIFO or a full pipe to the spooler may hold the writes
  // for long: the row is on the terminal before they start.
  viewer.console.present();

  bool changed = false;
  auto failed = [&](const Result<void>& result) {
    if (result) return false;
    // The output is dropped without a commit: no partial file is left.
    d.out.reset();
    changed = asked && changedSinceAsked(result.error());
    if (!changed) reportFailure(viewer, cannotWrite(d.shown, result.error()), true);
    return true;
  };

  if (printer && failed(d.out->write(doc.longestLine > 80 ? settings.wideInit : settings.narrowInit)))
    return Written::Done;

  // The text goes from the program file to the destination without passing
  // through the viewer where the file system can copy it; where the index
  // places the rest beyond the end of the file, the copy ends there. A read
  // that fails, or a file cut short since, fails the copy.
  if (count > 0 && doc.programFile) {
    Result<void> copied = d.out->copyFrom(*doc.programFile, static_cast<std::uint64_t>(startPosition - 1),
                                          static_cast<std::uint64_t>(count));
    if (!copied && copied.error() == OutputFile::kSourceEndedEarly)
      copied = fail(doc.programPath + ": the file ended early");
    if (failed(copied)) return Written::Done;
  }

  if (printer) {
    const bool whole = first == 1 && last == doc.lineCount;
    if (failed(d.out->write(whole ? settings.fullTrailer : settings.partialTrailer))) return Written::Done;
  }
  failed(d.out->commit());
  return changed ? Written::Changed : Written::Done;
}

}  // namespace

void ejectPage(Viewer& viewer) {
  const std::string& port = viewer.settings.printerPort;
  auto opened = openDestination(viewer, port, OpenMode::Append, true);
  if (!opened) {
    reportFailure(viewer, opened.error(), false);
    return;
  }
  Destination& d = opened.value();
  Result<void> written = d.out->write("\x0c\r\n");
  if (written) written = d.out->commit();
  if (!written) {
    d.out.reset();
    reportFailure(viewer, cannotWrite(d.shown, written.error()), false);
  }
}

}  // namespace dolv
