// MAILDECK: the program on the real terminal, printer and disk.
#include <exception>
#include <iostream>

#include "app/app.h"
#include "platform/ncurses_terminal.h"
#include "platform/posix_files.h"
#include "platform/real_devices.h"

namespace {

using namespace maildeck;

// The terminal a crash handler gives back before the program dies.
NcursesTerminal* volatile liveTerminal = nullptr;

void restoreAfterCrash() {
  NcursesTerminal* terminal = liveTerminal;
  liveTerminal = nullptr;
  if (terminal != nullptr) terminal->restore();
}

// Keeps liveTerminal pointing at a terminal only while it exists.
struct LiveTerminal {
  explicit LiveTerminal(NcursesTerminal& t) { liveTerminal = &t; }
  ~LiveTerminal() { liveTerminal = nullptr; }
  LiveTerminal(const LiveTerminal&) = delete;
  LiveTerminal& operator=(const LiveTerminal&) = delete;
};

Outcome run() {
  NcursesTerminal terminal(pendingTerminationSignal);
  LiveTerminal live(terminal);
  SteadyClock clock;
  LptPrinter printer;
  PosixFileSystem fs(".");
  Devices devices{terminal, clock, terminal, printer, fs};
  Outcome outcome;
  try {
    outcome = runMaildeck(devices);
  } catch (const Shutdown& s) {
    // Every file was closed on the way out.
    outcome = Outcome{128 + s.signal, ""};
  }
  terminal.restore();
  return outcome;
}

}  // namespace

int main() {
  installSignalHandlers(restoreAfterCrash);
  Outcome outcome;
  try {
    // The terminal is given back when run() returns or unwinds.
    outcome = run();
  } catch (const std::exception& e) {
    outcome = Outcome{1, std::string("MAILDECK: ") + e.what()};
  } catch (...) {
    outcome = Outcome{1, "MAILDECK: stopped on an unexpected error"};
  }
  if (!outcome.message.empty()) std::cerr << outcome.message << '\n';
  return outcome.status;
}
