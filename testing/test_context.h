#pragma once

#include <string>

#include "data/file_set.h"
#include "platform/console.h"
#include "testing/fakes.h"
#include "screen/flow.h"

namespace maildeck::testing {

// A Context on the fake clock, speaker, printer, print service and settings file, over the test's own
// terminal and file system. The file set starts closed; the run state and the
// screen state start as a new run's.
class TestContext {
 public:
  TestContext(Terminal& terminal, FileSystem& fs)
      : console(terminal, clock), ctx{console, speaker, printer, fs, files, state, screenState, spooler,
            printerSettings, setStates} {
    printer.useClock(clock);
  }
  TestContext(const TestContext&) = delete;
  TestContext& operator=(const TestContext&) = delete;

  FakeClock clock;
  RecordingSpeaker speaker;
  CapturingPrinter printer;
  RecordingSpooler spooler;
  MemorySettingsFile printerSettings;
  MemorySetStateFiles setStates;
  Console console;
  FileSet files;
  RunState state;
  ScreenState screenState;
  Context ctx;
};

// n copies of one byte, for building expected records and rows.
inline std::string charRun(char c, int n) { return std::string(static_cast<size_t>(n), c); }

}  // namespace maildeck::testing
