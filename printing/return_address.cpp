#include "printing/return_address.h"

#include <algorithm>

#include "platform/files.h"
#include "screen/field_editor.h"
#include "screen/toolkit.h"

namespace maildeck {

namespace {

constexpr int kLines = 4;
constexpr int kFieldCol = 36;
constexpr int kMessageCol = 28;
constexpr int kMessageWidth = 80 - kMessageCol;

int rowOf(int line) { return 19 + line; }

void showConfirmHint(Context& ctx) {
  printAt(ctx.screen(), 24, kFieldCol, "Press <Enter> to confirm line as printed");
}

void clearMessage(Context& ctx) { clearBox(ctx.screen(), 24, 25, kMessageCol, 79); }

// A two-line message at rows 24 and 25 in place of the hint.
void showMessage(Context& ctx, std::string_view first, std::string_view second) {
  clearMessage(ctx);
  printAt(ctx.screen(), 24, kMessageCol, first.substr(0, kMessageWidth));
  printAt(ctx.screen(), 25, kMessageCol, second.substr(0, kMessageWidth));
}

SettingsRecord readCopy(Context& ctx) {
  SettingsRecord record = ctx.files.readSettings();
  ctx.state.settings = record;
  ctx.state.settingsBase = ctx.state.baseName;
  return record;
}

// Writes the record and makes it durable; false (with the message shown and the
// user's choice read) when that fails and the user wants to go back to editing.
bool writeRecord(Context& ctx, const SettingsRecord& record) {
  for (;;) {
    try {
      ctx.files.writeSettings(record);
      ctx.files.settings().flush();
      return true;
    } catch (const IoError& e) {
      errorTone(ctx);
      showMessage(ctx, "Return address not saved: " + ioErrorText(e.number()),
                  "R to try again, Esc to go back to line 4");
      for (;;) {
        Key key = ctx.console.waitKey();
        if (upperKey(key) == 'R') break;
        if (key == kEsc) {
          clearMessage(ctx);
          showConfirmHint(ctx);
          return false;
        }
        errorTone(ctx);
      }
      clearMessage(ctx);
      showConfirmHint(ctx);
    }
  }
}

}  // namespace

const SettingsRecord& returnAddressCopy(Context& ctx) {
  if (ctx.state.settingsBase != ctx.state.baseName) readCopy(ctx);
  return ctx.state.settings;
}

EntryResult returnAddressEntry(Context& ctx) {
  Screen& screen = ctx.screen();
  printAt(screen, 19, kMessageCol, "Enter your return address here");
  SettingsRecord record;
  try {
    record = readCopy(ctx);
  } catch (const IoError& e) {
    errorTone(ctx);
    showMessage(ctx, "Return address not readable: " + ioErrorText(e.number()),
                "Press a key.......");
    ctx.console.waitKey();
    clearBox(screen, 19, 25, kMessageCol, 79);
    return EntryResult::Abandoned;
  }
  screen.setForeground(colour::kCyan);
  for (int line = 1; line <= kLines; ++line) {
    // The field editor takes its text from these cells. A settings file never
    // written holds zero bytes: shown as blanks, they must come back as blanks,
    // so that a confirmed line is stored padded with spaces.
    std::string shown = record.get(SettingsRecord::returnAddressLine(line));
    std::replace(shown.begin(), shown.end(), '\0', ' ');
    printAt(screen, rowOf(line), kFieldCol, shown);
  }
  setForegroundText(ctx);
  showConfirmHint(ctx);
  // The lines change in a working copy: what the user abandons never reaches
  // the run state's copy, which stays what the file holds.
  int line = 1;
  for (;;) {
    printAt(screen, rowOf(line), kMessageCol, "Line " + std::to_string(line) + ": ");
    std::string text = editField(ctx, ActiveField{rowOf(line), kFieldCol, 32});
    if (isEsc(text)) {
      if (line == 1) return EntryResult::Abandoned;
      --line;
      continue;
    }
    FieldSpec lineField = SettingsRecord::returnAddressLine(line);
    record.set(lineField, text);
    setForegroundText(ctx);
    printAt(screen, rowOf(line), kFieldCol, record.get(lineField));
    if (line < kLines) {
      ++line;
      continue;
    }
    if (writeRecord(ctx, record)) break;
  }
  ctx.state.settings = record;
  ctx.state.settingsBase = ctx.state.baseName;
  return EntryResult::Confirmed;
}

}  // namespace maildeck
