/*
 * Carries one label from typing to filing. Fields go straight into label_, while the category
 * choice waits in choice_ until editCategories or fileNew turns it into flags. With nine own
 * fields, the shared ones take positions 9 to 15 and the categories 16.
 */
#include "entry/entry_flow.h"

#include "categories/categories.h"
#include "entry/filing.h"
#include "screen/toolkit.h"

namespace maildeck {

EntryFlow::EntryFlow(Context& ctx, Origin origin, EntryMode mode, std::span<const EntryField> own,
                     const LabelRecord& label)
    : ctx_(ctx), origin_(origin), mode_(mode), stored_(!creating(mode)), own_(own), label_(label) {}

EntryFlow::Pass EntryFlow::sequence(int from) {
  int p = from;
  while (p <= categoryPosition()) {
    bool ok;
    if (p == categoryPosition()) {
      std::optional<std::string> choice = categoryStep(ctx_, currentFlags());
      if (!choice) {
        p = comment2Position();
        continue;
      }
      choice_ = *choice;
      ok = true;
    } else if (p < sharedPosition(0)) {
      ok = fieldStep(ctx_, label_, own_[p], true);
    } else {
      // The category step wipes the legend, so coming back from it to this field needs it drawn
      // again.
      if (p == comment2Position()) showF3Legend(ctx_);
      ok = fieldStep(ctx_, label_, sharedFields()[p - sharedPosition(0)], true);
    }
    if (ok) {
      ++p;
    } else if (p == 0) {
      return Pass::Left;
    } else {
      --p;
    }
  }
  return Pass::Done;
}

bool EntryFlow::editSharedField(int j) {
  const EntryField& field = sharedFields()[j];
  bool ok = fieldStep(ctx_, label_, field, true);
  // In an editing mode Esc falls through: the unchanged value is redrawn and the result is true.
  if (!ok && creating(mode_)) return false;
  // Only the field's own cells: a comment's 30th character, never typed, would
  // land on the form's edge.
  useText(ctx_);
  printAt(ctx_.screen(), field.row, field.col, label_.get(field.stored).substr(0, field.width));
  return true;
}

std::string EntryFlow::currentFlags() const {
  return stored_ ? label_.get(LabelRecord::kCategoryFlags) : storedFlags(choice_);
}

bool EntryFlow::editCategories() {
  std::optional<std::string> choice = categoryStep(ctx_, currentFlags());
  if (!choice) return false;
  choice_ = *choice;
  // Both copies are updated because currentFlags reads the label when it is stored and choice_
  // when it is new.
  label_.set(LabelRecord::kCategoryFlags, storedFlags(choice_));
  showLabelCategories(ctx_, storedFlags(choice_));
  return true;
}

bool EntryFlow::fileNew() {
  label_.set(LabelRecord::kDeleteMark, " ");
  label_.set(LabelRecord::kCategoryFlags, storedFlags(choice_));
  return writeOrReport(ctx_, [&] { appendLabel(ctx_, label_); });
}

}  // namespace maildeck
