// MAILDECK: the program on the real terminal, printer and disk.
#include <exception>
#include <iostream>

#include "app/app.h"
#include "app/print_command.h"
#include "exchange/batch.h"
#include "platform/ncurses_terminal.h"
#include "platform/posix_files.h"
#include "platform/print_queue.h"
#include "platform/real_devices.h"
#include "platform/settings_file.h"
#include "platform/signals.h"

namespace {

using namespace maildeck;

Outcome run() {
  NcursesTerminal terminal(pendingTerminationSignal);
  SteadyClock clock;
  LptPrinter printer;
  PosixFileSystem fs(".");
  CupsSpooler spooler;
  UserSettingsFile printerSettings(printerSettingsPath());
  Devices devices{terminal, clock, terminal, printer, fs, spooler, printerSettings};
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

int main(int argc, char** argv) {
  // Any argument means the batch commands; none, the full-screen program.
  if (argc > 1) return runBatchMain(argc, argv, addPrintCommands);
  // Before the terminal: curses leaves alone the signals it finds handled.
  SignalHandlers signals;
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
