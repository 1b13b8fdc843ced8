#include "app/shell.h"

namespace dolv {

std::string fitRow(std::string message) {
  constexpr std::size_t kWidth = kScreenColumns;
  if (message.size() > kWidth) {
    // What went wrong is at the end, after the name that may be long: the
    // name gives way, the cause stays.
    const std::size_t colon = message.rfind(": ");
    const std::size_t causeLength = colon == std::string::npos ? 0 : message.size() - colon;
    if (causeLength > 0 && causeLength + 3 < kWidth)
      message = message.substr(0, kWidth - causeLength - 3) + "..." + message.substr(colon);
    else
      message.resize(kWidth);
  }
  message.resize(kWidth, ' ');
  return message;
}

void runShell(Viewer& v) {
  Console& c = v.console;
  c.moveCursor(v.view.pageLines + 5, 1);
  c.printText(kShellMessage, true);
  c.present();
  // The model's copy of the message is what a console would show; on a
  // terminal the shell runs on the normal screen, so the line goes there.
  v.terminal.suspend();
  (void)v.system.writeStdout(std::string(kShellMessage) + "\n");
  Result<void> ran = v.system.runShell();
  v.terminal.resume();
  if (!ran) {
    // A shell that cannot be started is reported and the viewer goes on.
    std::string message = fitRow("Cannot run the command shell: " + ran.error());
    c.beep();
    const ColourEntry& status = v.settings.colours.status();
    c.writeCells(message, v.view.pageLines + 5, 1, status.attribute, false);
    v.run.keepRow = v.view.pageLines + 5;
  }
}

}  // namespace dolv
