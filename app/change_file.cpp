#include "app/change_file.h"

#include <memory>
#include <optional>

#include "app/disk_error.h"
#include "app/front_menu.h"
#include "data/record.h"
#include "screen/field_editor.h"
#include "screen/toolkit.h"
#include "platform/cp437.h"

namespace maildeck {
namespace {

// Five print zones of 14 columns a row, on rows 1 to 20; the prompt is below.
constexpr int kZoneWidth = 14;
constexpr int kZones = 5;
constexpr int kListRows = 20;
constexpr int kNameWidth = 8;

// A set's name becomes file names, which hold no code page 437 byte.
constexpr ActiveField kNameField{22, 45, 24, FieldCharacters::Ascii};

class ChangeFile {
 public:
  ChangeFile(Context& ctx, ChangeFrom from) : ctx_(ctx), from_(from) {}
  Destination run();

 private:
  void showListing();
  void showPrompt();
  // After a recovery that did not repeat its operation: where the flow goes,
  // or nothing for the name prompt again.
  std::optional<Destination> after(Recovery how);
  // Opens the set of that name in place of the one in use; nothing when the
  // name prompt is to come again, with the set in use still open.
  std::optional<Destination> open(const std::string& name);
  Destination opened();

  Context& ctx_;
  ChangeFrom from_;
  std::string oldName_;
};

Destination ChangeFile::run() {
  useText(ctx_);
  ctx_.screen().clear();
  oldName_ = ctx_.state.baseName;
  try {
    underRecovery(ctx_, [&] { showListing(); });
  } catch (const RecoveryEnded& end) {
    if (std::optional<Destination> to = after(end.how)) return *to;
  }
  for (;;) {
    showPrompt();
    std::string typed = editField(ctx_, kNameField);
    if (isEsc(typed) && from_ == ChangeFrom::StartUp) return Destination::quit();
    std::string newName = oldName_;
    if (!typed.empty() && !isEsc(typed)) {
      newName = setNameFor(ctx_.fs, typed);
      // A name the file system refuses is caught here, while the current set
      // is still open. The test file stays: opening never truncates, so an
      // existing file of that name keeps its bytes.
      try {
        underRecovery(ctx_, [&] { ctx_.fs.openRecordFile(newName, FileSet::kLabelLength); });
      } catch (const RecoveryEnded& end) {
        if (std::optional<Destination> to = after(end.how)) return *to;
        continue;
      }
    }
    if (std::optional<Destination> to = open(newName)) return *to;
  }
}

void ChangeFile::showListing() {
  Screen& s = ctx_.screen();
  std::vector<std::string> names = ctx_.fs.listBaseNames(".PPU");
  constexpr size_t kFit = kZones * kListRows;
  // When they do not all fit, the last row says how many are left out.
  size_t shown = names.size() <= kFit ? names.size() : kFit - kZones;
  for (size_t i = 0; i < shown; ++i) {
    int row = 1 + static_cast<int>(i) / kZones;
    int col = 1 + kZoneWidth * (static_cast<int>(i) % kZones);
    printAt(s, row, col, zoneText(names[i]));
  }
  if (shown < names.size()) {
    printAt(s, kListRows, 1,
            "... and " + std::to_string(names.size() - shown) + " more label files");
  }
}

void ChangeFile::showPrompt() {
  Screen& s = ctx_.screen();
  useText(ctx_);
  clearBox(s, 21, 24, 14, 65);
  printAt(s, 21, 20, "Current file is ");
  s.print(cp437FromUtf8(ctx_.state.baseName));
  s.endLine();
  printAt(s, 22, 20, "Enter name of new file...                        <");
  s.endLine();
  if (from_ == ChangeFrom::StartUp) {
    printAt(s, 24, 20, "Press ");
    useEmphasis(ctx_);
    s.print("Esc");
    useText(ctx_);
    s.print(" to quit");
  }
}

std::optional<Destination> ChangeFile::after(Recovery how) {
  switch (how) {
    case Recovery::ReopenSet:
      ctx_.files.close();
      return open(oldName_);
    case Recovery::NewName:
      return std::nullopt;
    default:
      return Destination::quit();
  }
}

std::optional<Destination> ChangeFile::open(const std::string& name) {
  // The set in use stays open, and locked, until the new one is: should the
  // new one be refused, the old one is still there to go back to and no other
  // program can have taken it meanwhile. Only the set in use itself, whose lock
  // this program holds, is closed before it is opened again.
  if (ctx_.fs.sameFile(FileSet::labelFileName(name), FileSet::labelFileName(ctx_.state.baseName))) {
    ctx_.files.close();
  }
  FileSet files;
  RunState state = ctx_.state;
  state.baseName = name;
  Opening opening;
  try {
    opening = openSetUnderRecovery(ctx_, files, state);
  } catch (const SetRefused& e) {
    showSetRefused(ctx_, e.screenText());
    opening = Opening::NewName;
  }
  switch (opening) {
    case Opening::Opened:
      ctx_.files = std::move(files);  // the set in use closes here
      ctx_.state = state;
      return opened();
    case Opening::NewName:
      return std::nullopt;
    default:
      return Destination::quit();
  }
}

// Measured from the launch, so it ends at once after a change of set.
Destination ChangeFile::opened() {
  ctx_.console.sleepUntil(ctx_.state.titleTime + kTitleWait);
  return Destination::frontMenu(3);
}

}  // namespace

Destination changeLabelFile(Context& ctx, ChangeFrom from) { return ChangeFile(ctx, from).run(); }

std::string zoneText(std::string_view baseName) {
  // File names are UTF-8 here; the screen shows code page 437.
  std::string text = cp437FromUtf8(baseName);
  if (text.size() > kZoneWidth - 1) {
    text.resize(kZoneWidth - 2);
    text += '~';
  }
  if (text.size() < kNameWidth) text.resize(kNameWidth, ' ');
  return text;
}

}  // namespace maildeck
