// The option string as the tokenizer and the option table see it, twice: the
// raw bytes tokenized and applied to a fresh settings record, and the same
// text (without NUL bytes, which no environment or command line can carry)
// as the DOLV environment variable and as the command line of a whole
// configuration set-up, colour finishing and usage screen included. Every
// path must end, with status 0 or 255 when it ends the run.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "config/options.h"
#include "config/setup.h"
#include "config/tokenizer.h"
#include "platform/fake_file_system.h"
#include "platform/fake_system.h"
#include "platform/fake_terminal.h"
#include "screen/console.h"

namespace {

struct Run {
  dolv::FakeSystem system;
  dolv::FakeTerminal terminal{system};
  dolv::FakeFileSystem fs;
  dolv::Console console{terminal, system};
  dolv::Settings settings;
  dolv::ViewState view;
  dolv::RunValues run;
  dolv::IdentityMarkers markers{"DOLV    ", std::string(30, ' '), std::string(14, ' '), "/-MONO /PLPT1: /DOS . ***"};
  dolv::ConfigContext context{console, system, fs, settings, view, run, markers};

  Run() {
    system.console = false;  // the usage screen's more pause goes on by itself
    for (int i = 0; i < 8; ++i) terminal.key("\x1b");
  }
};

void checkStatus(const std::optional<int>& status) {
  if (status && *status != 0 && *status != 255) std::abort();
}

// A fake terminal whose script ran out only means the input asked for more
// keys than the run scripted; any other exception is a fault.
template <typename F>
void guarded(F&& f) {
  try {
    f();
  } catch (const std::runtime_error& e) {
    if (std::strstr(e.what(), "the script ran out") == nullptr) throw;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (size > 4096) return 0;  // longer option strings only repeat what shorter ones do

  {
    int used = -1;
    dolv::TokenList tokens = dolv::tokenize(bytes, &used);
    if (used < 0 || used > dolv::kTokenSlots) std::abort();
    std::size_t tokenBytes = 0;
    for (const auto& token : tokens) tokenBytes += token.size();
    if (tokenBytes > size) std::abort();  // tokens only ever hold text of the source
    Run r;
    guarded([&] { checkStatus(dolv::applyOptions(r.context, tokens)); });
  }

  std::string text(bytes);
  for (char& c : text)
    if (c == '\0') c = ' ';
  {
    Run r;
    r.system.environment["DOLV"] = text;
    guarded([&] { checkStatus(dolv::configurationSetup(r.context)); });
  }
  {
    Run r;
    r.system.args = {text};
    guarded([&] { checkStatus(dolv::configurationSetup(r.context)); });
  }
  return 0;
}
