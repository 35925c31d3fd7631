#include "app/app.h"

#include <cstdlib>

#include "app/change_file.h"
#include "app/disk_error.h"
#include "app/front_menu.h"
#include "categories/names_editor.h"
#include "entry/label_entry.h"
#include "printing/line_printer.h"
#include "printing/mailing_list.h"
#include "review/review_screen.h"
#include "screen/toolkit.h"

namespace maildeck {

namespace {

// The screen the program leaves behind.
void leaveScreen(Context& ctx) {
  ctx.screen().setColor(colour::kLightGrey, colour::kBlack);
  ctx.screen().setBorder(0);
  ctx.screen().clear();
  ctx.screen().setCursorVisible(false);
}

Destination startUp(Context& ctx, const std::string& baseName) {
  RunState& st = ctx.state;
  st = RunState{};
  st.baseName = baseName;
  ctx.screenState = ScreenState{};
  ctx.console.setUpDownOff(false);
  drawTitleScreen(ctx);
  printAt(ctx.screen(), 12, 26, "MAILDECK MAILING LIST MANAGER");
  // Up before the files are opened, which on a slow disk can take a while.
  ctx.console.present();
  st.titleTime = ctx.console.now();
  st.currentPosition = kHeaderRecord;
  switch (openSetUnderRecovery(ctx)) {
    case Opening::Opened:
      break;
    case Opening::NewName:
      // There is no set to go back to, but another one can be named.
      return changeLabelFile(ctx, ChangeFrom::StartUp);
    case Opening::Quit:
      return Destination::quit();
  }
  // Keys typed meanwhile stay queued for the front menu.
  ctx.console.sleepUntil(st.titleTime + kTitleWait);
  return Destination::frontMenu(3);
}

Destination dispatch(Context& ctx, const Destination& to) {
  switch (to.kind) {
    case Destination::Kind::FrontMenu:
      return runFrontMenu(ctx, to.item);
    case Destination::Kind::FreeStyleEntry:
      return createFreeStyleLabel(ctx, Origin::FrontMenu);
    case Destination::Kind::AddressEntry:
      return createAddressLabel(ctx, Origin::FrontMenu);
    case Destination::Kind::CategoryNames:
      return editCategoryNames(ctx);
    case Destination::Kind::Review:
      return runReviewScreen(ctx, to.step);
    case Destination::Kind::MailingList:
      return runMailingList(ctx, Origin::FrontMenu);
    case Destination::Kind::ChangeFile:
      return changeLabelFile(ctx);
    case Destination::Kind::Quit:
      return to;
  }
  // Every kind has its case above (the compiler names one left out).
  std::abort();
}

// The program's last words name the error by its number too.
std::string numbered(const IoError& e) {
  return "error " + std::to_string(e.number()) + ", " + describe(e);
}

}  // namespace

Outcome runMaildeck(Devices& devices, const std::string& baseName) {
  Console console(devices.terminal, devices.clock);
  FileSet files;
  RunState state;
  ScreenState screenState;
  Context ctx{console, devices.speaker, devices.printer, devices.fs, files, state, screenState,
              devices.spooler, devices.printerSettingsFile, devices.setStateFiles};
  Outcome outcome;
  Destination next;
  try {
    next = startUp(ctx, baseName);
  } catch (const SetRefused& e) {
    // Another program has the set, or its files are one: this one leaves
    // without writing anything.
    leaveScreen(ctx);
    console.present();
    return Outcome{1, e.what()};
  } catch (const IoError& e) {
    // The disk-error recovery has shown the error's number; it knows no way on.
    leaveScreen(ctx);
    console.present();
    files.close();
    return Outcome{1, "MAILDECK could not open its label files: " + numbered(e)};
  }
  try {
    while (next.kind != Destination::Kind::Quit) next = dispatch(ctx, next);
  } catch (const IoError& e) {
    outcome = Outcome{1, "MAILDECK stopped on a file error: " + numbered(e)};
  } catch (const EndProgram&) {
    // Esc at the printer-fault prompt: quitting, as item 7 does.
  }
  leaveScreen(ctx);
  console.present();
  files.close();
  return outcome;
}

}  // namespace maildeck
