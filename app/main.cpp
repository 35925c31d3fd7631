// MAILDECK: the program on the real terminal, printer and disk.
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "app/app.h"
#include "app/batch.h"
#include "data/file_set.h"
#include "platform/shown_text.h"
#include "platform/ncurses_terminal.h"
#include "platform/posix_files.h"
#include "platform/print_queue.h"
#include "platform/real_devices.h"
#include "platform/settings_file.h"
#include "platform/signals.h"
#include "platform/state_file.h"

namespace {

using namespace maildeck;

// The set "--set NAME" (or --set=NAME) names when it is the only argument: the
// full-screen program is then run on it.
std::optional<std::string> fullScreenSet(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--set") return argv[2];
  constexpr std::string_view kOption = "--set=";
  if (argc == 2 && std::string_view(argv[1]).starts_with(kOption)) return argv[1] + kOption.size();
  return std::nullopt;
}

Outcome run(const std::string& typedSet) {
  NcursesTerminal terminal(pendingTerminationSignal);
  SteadyClock clock;
  LptPrinter printer;
  PosixFileSystem fs(".");
  CupsSpooler spooler;
  UserSettingsFile printerSettings(printerSettingsPath());
  UserSetStateFiles setStates(userStateFolder(), ".");
  Devices devices{terminal, clock, terminal, printer, fs, spooler, printerSettings, setStates};
  Outcome outcome;
  try {
    outcome = runMaildeck(devices, setNameFor(fs, typedSet));
  } catch (const Shutdown& s) {
    // Every file was closed on the way out.
    outcome = Outcome{128 + s.signal, ""};
  }
  terminal.restore();
  return outcome;
}

}  // namespace

int main(int argc, char** argv) {
  // Any other argument means the batch commands; none, the full-screen program.
  std::optional<std::string> set = argc == 1 ? "DECK" : fullScreenSet(argc, argv);
  if (!set) return runBatchMain(argc, argv);
  // Named as the batch commands name it: an unusable name is a usage error.
  if (batchSetName(*set).empty()) {
    std::cerr << "maildeck: --set: not a label file set name: '" << shownText(*set, 40)
              << "' (1 to 24 characters)\n";
    return kExitUsage;
  }
  // Before the terminal: curses leaves alone the signals it finds handled.
  SignalHandlers signals;
  Outcome outcome;
  try {
    // The terminal is given back when run() returns or unwinds.
    outcome = run(*set);
  } catch (const std::exception& e) {
    outcome = Outcome{1, std::string("MAILDECK: ") + e.what()};
  } catch (...) {
    outcome = Outcome{1, "MAILDECK: stopped on an unexpected error"};
  }
  // It may name the set given with --set, text from outside: shown whole, but
  // without control characters that would steer the terminal.
  if (!outcome.message.empty()) {
    std::cerr << shownText(outcome.message, outcome.message.size()) << '\n';
  }
  return outcome.status;
}
