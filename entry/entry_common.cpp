/*
 * Lays out the label entry forms and runs the single prompts that a longer entry pass strings
 * together. The field tables tie a place in the record to screen cells and to the remembered label
 * F3 repeats from. The caption tables paint the rows those cells sit in, so a field and its
 * caption must move together. The step functions report a cancel to the caller, which decides
 * where to go next.
 */
#include "entry/entry_common.h"

#include <array>
#include <string_view>

#include "categories/categories.h"
#include "screen/toolkit.h"
#include "platform/ascii.h"

namespace maildeck {

namespace {

using L = LabelRecord;

// Table order is typing order, because an entry pass indexes it by position. Column 41 follows
// from the captions: their text starts at column 28, and 13 characters come before the blanks that
// hold the field.
const std::array<EntryField, 9> kAddressFields = {{
    {L::kFirstName, 2, 41, 12, RepeatFrom::LastAddressLabel},
    {L::kInitial, 3, 41, 1, RepeatFrom::LastAddressLabel},
    {L::kLastName, 4, 41, 17, RepeatFrom::LastAddressLabel},
    {L::kCompany, 5, 41, 32, RepeatFrom::LastAddressLabel},
    {L::kAddress1, 6, 41, 32, RepeatFrom::LastAddressLabel},
    {L::kAddress2, 7, 41, 32, RepeatFrom::LastAddressLabel},
    {L::kCity, 8, 41, 17, RepeatFrom::LastAddressLabel},
    {L::kState, 9, 41, 2, RepeatFrom::LastAddressLabel, true},
    {L::kZipCode, 10, 41, 10, RepeatFrom::LastAddressLabel},
}};

// The comments hold 30 characters but are typed in 29 cells.
const std::array<EntryField, 7> kSharedFields = {{
    {L::kPhone1, 12, 41, 13, RepeatFrom::LastFiledLabel},
    {L::kPhone2, 13, 41, 13, RepeatFrom::LastFiledLabel},
    {L::kDate1, 14, 41, 8, RepeatFrom::LastFiledLabel},
    {L::kDate2, 15, 41, 8, RepeatFrom::LastFiledLabel},
    {L::kAssociate, 16, 41, 25, RepeatFrom::LastFiledLabel},
    {L::kComment1, 17, 41, 29, RepeatFrom::LastFiledLabel},
    {L::kComment2, 18, 41, 29, RepeatFrom::LastFiledLabel},
}};

// Rows 5 to 9 fit between the frame edges on rows 4 and 10, and columns 28 to 59 between its
// corners at 27 and 60.
const std::array<EntryField, 5> kFreeStyleLines = {{
    {L::textLine(1), 5, 28, 32, RepeatFrom::LastFreeStyleLabel},
    {L::textLine(2), 6, 28, 32, RepeatFrom::LastFreeStyleLabel},
    {L::textLine(3), 7, 28, 32, RepeatFrom::LastFreeStyleLabel},
    {L::textLine(4), 8, 28, 32, RepeatFrom::LastFreeStyleLabel},
    {L::textLine(5), 9, 28, 32, RepeatFrom::LastFreeStyleLabel},
}};

// Each caption row: two shade cells, the caption (whose blank tail holds the
// field) and shade up to column 73.
constexpr std::string_view kAddressCaptions[] = {
    " First Name              ",
    "    Initial   ",
    "  Last Name                   ",
    "    Company                                  ",
    "   Address1                                  ",
    "   Address2                                  ",
    "       City                   ",
    "      State    ",
    "       Code            ",
};

constexpr std::string_view kExtraCaptions[] = {
    "    Phone 1               ",
    "    Phone 2               ",
    "     Date 1          ",
    "     Date 2          ",
    "  Associate                           ",
    "  Comment 1                               ",
    "  Comment 2                               ",
    " Categories           ",
};

constexpr int kFormLeft = 26;
constexpr int kFormRight = 73;

void drawCaptionRow(Screen& s, int row, std::string_view caption) {
  s.locate(row, kFormLeft);
  s.repeat(cp437::kShade, 2);
  s.print(caption);
  // Column 73 is included, hence the + 1. The 14-character Initial caption ends at column 41, so
  // 73 - 42 + 1 = 32 shade cells follow, and 2 + 14 + 32 makes the 48 of a full shade row. A
  // caption of 46 characters leaves no shade.
  s.repeat(cp437::kShade, kFormRight - (kFormLeft + 2 + static_cast<int>(caption.size())) + 1);
}

void drawShadeRow(Screen& s, int row) { repeatAt(s, row, kFormLeft, cp437::kShade, 48); }

const LabelRecord& memory(const ScreenState& st, RepeatFrom from) {
  switch (from) {
    case RepeatFrom::LastAddressLabel:
      return st.lastAddressLabel;
    case RepeatFrom::LastFiledLabel:
      return st.lastFiledLabel;
    default:
      return st.lastFreeStyleLabel;
  }
}

}  // namespace

// These spans view constant tables that last as long as the program, so a caller may keep them.
std::span<const EntryField> addressFields() { return kAddressFields; }
std::span<const EntryField> sharedFields() { return kSharedFields; }
std::span<const EntryField> freeStyleLines() { return kFreeStyleLines; }

void drawAddressForm(Context& ctx) {
  Screen& s = ctx.screen();
  useText(ctx);
  drawShadeRow(s, 1);
  for (int i = 0; i < 9; ++i) drawCaptionRow(s, 2 + i, kAddressCaptions[i]);
}

void drawExtraFieldsForm(Context& ctx) {
  Screen& s = ctx.screen();
  useText(ctx);
  drawShadeRow(s, 11);
  for (int i = 0; i < 8; ++i) drawCaptionRow(s, 12 + i, kExtraCaptions[i]);
  drawShadeRow(s, 20);
}

void drawFreeStyleFrame(Context& ctx) {
  Screen& s = ctx.screen();
  useText(ctx);
  for (int row : {4, 10}) {
    repeatAt(s, row, 27, cp437::kFullBlock, 1);
    s.repeat(row == 4 ? cp437::kUpperHalf : cp437::kLowerHalf, 32);
    s.put(cp437::kFullBlock);
  }
}

bool fieldStep(Context& ctx, LabelRecord& label, const EntryField& field, bool armRepeat) {
  useText(ctx);
  std::optional<std::string> repeat;
  if (armRepeat) repeat = memory(ctx.screenState, field.repeatFrom).get(field.stored);
  std::string result = editField(ctx, field.active(), repeat);
  // Tested before the store, so a cancelled edit never reaches the label. A state typed as il is
  // stored as IL.
  if (isEsc(result)) return false;
  label.set(field.stored, field.upperCased ? upperCase(result) : result);
  return true;
}

// The choice is only returned, never stored in a label here; heldFlags serves just to redraw after
// a cancel.
std::optional<std::string> categoryStep(Context& ctx, std::string_view heldFlags) {
  clearBox(ctx.screen(), 24, 25, 28, 38);
  std::optional<std::string> choice = categoryEntry(ctx);
  if (choice) {
    repeatAt(ctx.screen(), 21, 28, ' ', 50);
  } else {
    showLabelCategories(ctx, heldFlags);
  }
  return choice;
}

int lineChoicePrompt(Context& ctx) {
  Screen& s = ctx.screen();
  useText(ctx);
  // Column 24 lies left of the form, on rows 12 to 19, so A marks Phone 1 and H the categories.
  // The letters stay when the prompt is erased, and the caller must handle keys outside A to H.
  for (int i = 0; i < 8; ++i) repeatAt(s, 12 + i, 24, static_cast<uint8_t>('A' + i), 1);
  clearBox(s, 24, 25, 28, 78);
  printAt(s, 22, 28, "Choose a line to edit        ");
  printAt(s, 23, 31, "Press <Enter> when done      ");
  Key key = ctx.console.waitKey();
  clearBox(s, 22, 23, 28, 78);
  return upperKey(key);
}

}  // namespace maildeck
