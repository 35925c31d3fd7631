#pragma once

#include "data/file_set.h"
#include "data/run_state.h"
#include "platform/console.h"
#include "platform/devices.h"
#include "platform/files.h"
#include "platform/state_file.h"
#include "screen/screen_state.h"

namespace maildeck {

// Who started a label entry or a print run, and so where it goes back to: the
// front menu, or the review screen (whose command bar is the main menu). Flows
// that can go back either way take it as an argument.
enum class Origin { FrontMenu, MainMenu };

// Everything a flow works with: the devices, the open file set, the run state
// and what the screens remember.
struct Context {
  Console& console;
  Speaker& speaker;
  Printer& printer;
  FileSystem& fs;
  FileSet& files;
  RunState& state;
  ScreenState& screenState;
  PrintSpooler& spooler;
  SettingsFile& printerSettingsFile;
  // What the program keeps for the user about each set (the pairs of labels
  // that are different people).
  SetStateFiles& setStateFiles;

  Screen& screen() { return console.screen(); }
};

// Where control goes when a flow ends. Flows hand this back to the dispatcher and
// never call the screen they go to. The flow control goes to draws its own screen
// (the review screen clears it when entered at 'A', 'B' or 'C'); neither the
// dispatcher nor the flow that ends clears it for the next one.
struct Destination {
  enum class Kind {
    FrontMenu,       // item = the item to highlight
    Review,          // step = the review screen's entry step, 'A' to 'G'
    FreeStyleEntry,  // front-menu item 1
    AddressEntry,    // item 2
    MailingList,     // item 4
    CategoryNames,   // item 5
    ChangeFile,      // item 6
    Quit,
  };
  Kind kind = Kind::FrontMenu;
  int item = 3;
  char step = 'A';

  static Destination frontMenu(int item = 3) { return {Kind::FrontMenu, item, 'A'}; }
  static Destination review(char step) { return {Kind::Review, 3, step}; }
  static Destination quit() { return {Kind::Quit, 3, 'A'}; }
  static Destination of(Kind kind) { return {kind, 3, 'A'}; }
  friend bool operator==(const Destination&, const Destination&) = default;
};

}  // namespace maildeck
