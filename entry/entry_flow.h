#pragma once

#include <span>
#include <string>

#include "entry/entry_common.h"
#include "screen/flow.h"

namespace maildeck {

// What the address and free-style entries share: the label in memory, its
// category choice, and the sequential pass over its own fields, the shared
// fields and the categories.
class EntryFlow {
 protected:
  EntryFlow(Context& ctx, Origin origin, EntryMode mode, std::span<const EntryField> own,
            const LabelRecord& label);

  enum class Pass { Left, Done };
  // Runs the fields in order from position `from`: the label's own fields, then
  // the shared fields A to G, then the categories. Esc steps back a field; Esc in
  // the first field leaves the entry.
  Pass sequence(int from);

  // How the edit mode ended.
  struct EditEnd {
    enum class Kind { Enter, Esc, Resume, Leave } kind;
    int resumeAt = 0;
  };
  static EditEnd enter() { return {EditEnd::Kind::Enter}; }
  static EditEnd esc() { return {EditEnd::Kind::Esc}; }
  static EditEnd resume(int at) { return {EditEnd::Kind::Resume, at}; }
  static EditEnd leave() { return {EditEnd::Kind::Leave}; }
  // Esc in the field at position p of a label still being created.
  EditEnd stepBackFrom(int p) { return p == 0 ? leave() : resume(p - 1); }

  int sharedPosition(int j) const { return static_cast<int>(own_.size()) + j; }
  int comment2Position() const { return sharedPosition(6); }
  int categoryPosition() const { return sharedPosition(7); }

  // Edits shared field j (0-6, A-G) from the edit mode; false on Esc. The field
  // shows its stored value afterwards.
  bool editSharedField(int j);
  // The H line of the edit mode: false when cancelled. On success the label's
  // categories are the new choice.
  bool editCategories();
  // The categories the label holds now, as 9 flag characters: a new label holds
  // its category choice until it is filed, a stored one its categoryFlags.
  std::string currentFlags() const;

  // Sets categoryFlags from the choice and files the new label; false (after
  // saying why) when it could not be written.
  bool fileNew();

  Context& ctx_;
  Origin origin_;
  EntryMode mode_;
  // A label read from the file, as opposed to one being typed; a new label
  // stays new when its mode turns to editing.
  bool stored_;
  std::span<const EntryField> own_;
  LabelRecord label_;
  std::string choice_;
};

}  // namespace maildeck
