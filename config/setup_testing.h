// Test support for configuration: a set-up context over the fakes, with the
// console in plain mode as it is during set-up, so everything printed shows
// in the fake terminal's plain output. Only tests include this.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "config/setup.h"
#include "platform/fake_file_system.h"
#include "platform/fake_system.h"
#include "platform/fake_terminal.h"

namespace dolv {

struct SetupFixture {
  FakeSystem system;
  FakeTerminal terminal{system};
  FakeFileSystem fs;
  Console console{terminal, system};
  Settings settings;
  ViewState view;
  RunValues run;
  IdentityMarkers markers{"BRAXODOC", "Braxo product notes           ", "04/14/19 20:55",
                          "/-MONO /PLPT1: /DOS . ***"};
  ConfigContext context{console, system, fs, settings, view, run, markers};

  SetupFixture() {
    fs.addDirectory("/DOCS");
    fs.cwd = "/DOCS";
    system.programPath = "/opt/dolv/bin/dolv";
    fs.addDirectory("/opt/dolv/bin");
    run.documentName = "BRAXODOC";
  }

  void args(std::vector<std::string> arguments) { system.args = std::move(arguments); }

  // The plain output as lines (split at line ends; a last unfinished line counts).
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::string line;
    std::istringstream in(terminal.plainOutput);
    while (std::getline(in, line)) out.push_back(line);
    return out;
  }
};

}  // namespace dolv
