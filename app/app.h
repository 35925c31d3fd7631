#pragma once

#include <string>

#include "platform/devices.h"
#include "platform/files.h"
#include "platform/state_file.h"

namespace maildeck {

struct Devices {
  Terminal& terminal;
  Clock& clock;
  Speaker& speaker;
  Printer& printer;
  FileSystem& fs;
  PrintSpooler& spooler;
  SettingsFile& printerSettingsFile;
  SetStateFiles& setStateFiles;
};

// What the program ends with: the exit status, and a message for the user when
// it ended on an error.
struct Outcome {
  int status = 0;
  std::string message;
};

// Runs the program from start-up to quitting. The screen is left light grey on
// black and cleared. Shutdown passes through to the caller.
// It starts on the set of that name (as the change of label file takes names).
Outcome runMaildeck(Devices& devices, const std::string& baseName = "DECK");

}  // namespace maildeck
