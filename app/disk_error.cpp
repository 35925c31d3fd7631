#include "app/disk_error.h"

#include <string>

#include "platform/files.h"
#include "screen/toolkit.h"

namespace maildeck {
namespace {

constexpr int kErrorRow = 23;
constexpr int kAskRow = 24;
constexpr int kCol = 14;
constexpr int kLastCol = 65;

void pressAKey(Context& ctx) { printAt(ctx.screen(), kAskRow, kCol, "Press a key to continue"); }

// A full disk may stay full; the user is told how to get out of the loop of
// opening again.
Recovery diskFull(Context& ctx) {
  Screen& s = ctx.screen();
  s.print("  Disk is full.  Need file space");
  pressAKey(ctx);
  s.print("  or ");
  s.setForeground(ctx.state.scheme.emphasis());
  s.print("Esc");
  s.setForeground(colour::kLightCyan);
  s.print(" to quit");
  setForegroundText(ctx);
  return ctx.console.waitKey() == kEsc ? Recovery::Quit : Recovery::ReopenSet;
}

Recovery badName(Context& ctx) {
  Screen& s = ctx.screen();
  s.print("  Invalid file name or path not found");
  s.endLine();
  pressAKey(ctx);
  waitAnyKey(ctx);
  setForegroundText(ctx);
  return Recovery::NewName;
}

// The question is written in the colour of the moment (light cyan the first
// time, Text after a wrong key); R and Q complete the words Retry and Quit.
Recovery notReady(Context& ctx) {
  Screen& s = ctx.screen();
  s.print("  Disk drive not ready");
  for (;;) {
    printAt(s, kAskRow, kCol, " etry or  uit...(Press R or Q)");
    s.setForeground(ctx.state.scheme.emphasis());
    printAt(s, kAskRow, kCol, "R");
    printAt(s, kAskRow, kCol + 9, "Q");
    setForegroundText(ctx);
    int answer = upperKey(ctx.console.waitKey());
    if (answer == 'R') return Recovery::Retry;
    if (answer == 'Q') return Recovery::Quit;
  }
}

Recovery unknown(Context& ctx, int errorNumber) {
  ctx.screen().print(" Error number  " + std::to_string(errorNumber) + " ");
  ctx.console.sleep(1.0);
  setForegroundText(ctx);
  return Recovery::GiveUp;
}

}  // namespace

// What an earlier message left on these rows would otherwise show through.
void clearMessage(Context& ctx) { clearBox(ctx.screen(), kErrorRow, kAskRow, kCol, kLastCol); }

Recovery diskErrorRecovery(Context& ctx, int errorNumber) {
  Screen& s = ctx.screen();
  clearMessage(ctx);
  s.setForeground(colour::kBlinkingLightCyan);
  printAt(s, kErrorRow, kCol, "ERROR");
  s.setForeground(colour::kLightCyan);
  switch (errorNumber) {
    case ioerr::kDiskFull:
      return diskFull(ctx);
    case ioerr::kBadFileNameOrNumber:
    case ioerr::kBadFileName:
    case ioerr::kPathNotFound:
      return badName(ctx);
    case ioerr::kDriveNotReady:
      return notReady(ctx);
    default:
      return unknown(ctx, errorNumber);
  }
}

// No disk error and nothing to retry: a plain message.
void showSetRefused(Context& ctx, const std::string& why) {
  clearMessage(ctx);
  ctx.screen().setForeground(colour::kLightCyan);
  printAt(ctx.screen(), kErrorRow, kCol, why.substr(0, kLastCol - kCol + 1));
  pressAKey(ctx);
  waitAnyKey(ctx);
  setForegroundText(ctx);
}

void underRecovery(Context& ctx, const std::function<void()>& op) {
  for (;;) {
    try {
      op();
      return;
    } catch (const IoError& e) {
      Recovery how = diskErrorRecovery(ctx, e.number());
      if (how == Recovery::Retry) continue;
      if (how == Recovery::GiveUp) throw;
      throw RecoveryEnded{how};
    }
  }
}

Opening openSetUnderRecovery(Context& ctx) { return openSetUnderRecovery(ctx, ctx.files, ctx.state); }

Opening openSetUnderRecovery(Context& ctx, FileSet& files, RunState& state) {
  for (;;) {
    try {
      openFileSet(ctx.fs, files, state,
                  [&](const std::function<void()>& step) { underRecovery(ctx, step); });
      return Opening::Opened;
    } catch (const RecoveryEnded& end) {
      switch (end.how) {
        case Recovery::ReopenSet:
          files.close();
          break;
        case Recovery::NewName:
          return Opening::NewName;
        default:
          return Opening::Quit;
      }
    }
  }
}

}  // namespace maildeck
