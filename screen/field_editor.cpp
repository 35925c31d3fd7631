#include "screen/field_editor.h"

#include <algorithm>

#include "data/record.h"
#include "screen/toolkit.h"

namespace maildeck {
namespace {

// What a key does to the field.
enum class Edit {
  Finish,  // end the call with the field's text
  Cancel,  // end the call with ESC
  Insert,  // the key's character goes in at the cursor
  Backspace,
  Left,
  Right,
  Home,
  End,
  Delete,
  ClearToEnd,
  Repeat,  // F3: the repeat value fills the field
  Reject,  // the error tone, nothing else
  Ignore,  // no sound, nothing else
};

// One row of a key table: plain characters or extended keys with codes in
// first..last.
struct KeyRow {
  bool extended;
  int first;
  int last;
  Edit edit;

  constexpr bool matches(const Key& key) const {
    return key.extended == extended && key.code >= first && key.code <= last;
  }
};

constexpr KeyRow character(int code, Edit edit) { return {false, code, code, edit}; }
constexpr KeyRow characters(int first, int last, Edit edit) { return {false, first, last, edit}; }
constexpr KeyRow extended(int scanCode, Edit edit) { return {true, scanCode, scanCode, edit}; }
constexpr KeyRow anyExtended(Edit edit) { return {true, 0, 255, edit}; }
constexpr KeyRow anyCharacter(Edit edit) { return {false, 0, 255, edit}; }

// The key actions. They run while the editor waits for a key, so none of them
// counts as a key of the loop below; that is what keeps F3 usable after them.
// Keys carry no shift state here, so Del, Home and End always arrive this way.
// clang-format off
constexpr KeyRow kKeyActions[] = {
    extended(scan::kF3, Edit::Repeat),       // "Rept last", only while armed
    extended(scan::kF4, Edit::ClearToEnd),   // "Clr to end"
    extended(scan::kDel, Edit::Delete),
    extended(scan::kHome, Edit::Home),
    extended(scan::kEnd, Edit::End),
};

// Every other key is handled by the loop; the first row that matches wins.
constexpr KeyRow kKeyLoop[] = {
    character(13, Edit::Finish),             // Enter
    extended(scan::kDown, Edit::Finish),
    character(27, Edit::Cancel),             // Esc
    extended(scan::kUp, Edit::Cancel),
    characters(32, 125, Edit::Insert),
    characters(128, 255, Edit::Insert),      // the letters and signs beyond ASCII
    character(kUnknownCharacter.code, Edit::Reject),  // 李: no byte can hold it
    character(8, Edit::Backspace),
    extended(scan::kLeft, Edit::Left),
    extended(scan::kRight, Edit::Right),
    anyExtended(Edit::Reject),               // F1, F2, F3 not armed, F5-F10, PgUp, Alt+...
    anyCharacter(Edit::Ignore),              // Tab, "~", control codes, 127
};
// clang-format on

template <size_t N>
const KeyRow* find(const KeyRow (&table)[N], const Key& key) {
  const KeyRow* row =
      std::find_if(table, table + N, [&](const KeyRow& r) { return r.matches(key); });
  return row == table + N ? nullptr : row;
}

// One call of editField. The field's text lives only in the screen cells; the
// cursor is the one piece of state besides F3's.
class FieldEdit {
 public:
  FieldEdit(Context& ctx, const ActiveField& field, std::optional<std::string_view> repeat)
      : ctx_(ctx),
        screen_(ctx.screen()),
        field_(field),
        repeat_(repeat.value_or("")),
        f3_(repeat ? F3::On : F3::Off),
        cursor_(field.col) {}

  std::string run();

 private:
  // F3's key action is off without a repeat value. Once a key reaches the loop
  // it is held for the rest of the call: it still takes F3, and does nothing.
  enum class F3 { Off, On, Held };

  // What the key action listening for the key does, if one is listening.
  std::optional<Edit> keyAction(const Key& key) const;
  // What the key loop does with any other key.
  Edit loopEdit(const Key& key) const;
  void apply(Edit edit, const Key& key);

  void insert(uint8_t ch);
  void backspace();
  void deleteAt(int col);
  void clearToEnd();
  void repeat();
  void end();

  int last() const { return field_.lastCol(); }
  bool pastEnd() const { return cursor_ > last(); }
  uint8_t at(int col) const { return screen_.cell(field_.row, col).ch; }
  // Writes in the current colours, which the caller has set for the field.
  void write(int col, uint8_t ch) {
    screen_.locate(field_.row, col);
    screen_.put(ch);
  }

  Context& ctx_;
  Screen& screen_;
  ActiveField field_;
  std::string repeat_;
  F3 f3_;
  int cursor_;  // field_.col .. last() + 1, the position past the end
};

// Keys come in the order they were typed, so a key action pressed while a key
// of the loop is being handled is simply the next key read: it runs once the
// editor waits again, and nothing is left pending when the call ends.
std::string FieldEdit::run() {
  screen_.setUnderlineCursor(true);
  screen_.setCursorVisible(true);
  std::string result;
  for (;;) {
    screen_.locate(field_.row, cursor_);
    Key key = ctx_.console.waitKey();
    if (std::optional<Edit> action = keyAction(key)) {
      apply(*action, key);
      continue;
    }
    if (f3_ == F3::On) f3_ = F3::Held;
    Edit edit = loopEdit(key);
    if (edit == Edit::Finish) {
      result = rtrim(screen_.text(field_.row, field_.col, field_.width));
      break;
    }
    if (edit == Edit::Cancel) {
      result = kEscResult;
      break;
    }
    apply(edit, key);
  }
  screen_.setCursorVisible(false);
  return result;
}

std::optional<Edit> FieldEdit::keyAction(const Key& key) const {
  if (key == kF3 && f3_ == F3::Off) return std::nullopt;
  if (key == kF3 && f3_ == F3::Held) return Edit::Ignore;
  const KeyRow* row = find(kKeyActions, key);
  if (row == nullptr) return std::nullopt;
  return row->edit;
}

Edit FieldEdit::loopEdit(const Key& key) const {
  // A letter the field cannot hold is refused aloud, so that it does not
  // vanish unnoticed; control codes stay silent.
  if (field_.characters == FieldCharacters::Ascii && !key.extended && key.code > 127) {
    return Edit::Reject;
  }
  return find(kKeyLoop, key)->edit;
}

void FieldEdit::apply(Edit edit, const Key& key) {
  switch (edit) {
    case Edit::Insert:
      insert(static_cast<uint8_t>(key.code));
      break;
    case Edit::Backspace:
      backspace();
      break;
    case Edit::Left:
      if (cursor_ > field_.col) {
        --cursor_;
      } else {
        errorTone(ctx_);
      }
      break;
    case Edit::Right:
      if (cursor_ < last()) {
        ++cursor_;
      } else {
        errorTone(ctx_);
      }
      break;
    case Edit::Home:
      cursor_ = field_.col;
      break;
    case Edit::End:
      end();
      break;
    case Edit::Delete:
      deleteAt(cursor_);
      break;
    case Edit::ClearToEnd:
      clearToEnd();
      break;
    case Edit::Repeat:
      repeat();
      break;
    case Edit::Reject:
      errorTone(ctx_);
      break;
    case Edit::Finish:
    case Edit::Cancel:
    case Edit::Ignore:
      break;
  }
}

// There is no overwrite mode: the text right of the cursor moves over and the
// last cell's character falls off the end, with the notice tone as a warning.
void FieldEdit::insert(uint8_t ch) {
  if (pastEnd()) {
    errorTone(ctx_);
    return;
  }
  if (at(last()) != ' ') noticeTone(ctx_);
  for (int col = last(); col > cursor_; --col) write(col, at(col - 1));
  write(cursor_, ch);
  ++cursor_;
}

// At the first cell there is nothing to the left, but the character under the
// cursor still goes.
void FieldEdit::backspace() {
  if (cursor_ > field_.col) {
    --cursor_;
  } else {
    errorTone(ctx_);
  }
  deleteAt(cursor_);
}

// From past the end this just blanks the last cell.
void FieldEdit::deleteAt(int col) {
  for (int c = col; c < last(); ++c) write(c, at(c + 1));
  write(last(), ' ');
}

void FieldEdit::clearToEnd() {
  for (int col = std::min(cursor_, last()); col <= last(); ++col) write(col, ' ');
}

void FieldEdit::repeat() {
  for (int i = 0; i < field_.width; ++i) {
    char ch = i < static_cast<int>(repeat_.size()) ? repeat_[i] : ' ';
    write(field_.col + i, static_cast<uint8_t>(ch));
  }
  cursor_ = last();
}

// Just after the last character at or right of the cursor; never to the left.
void FieldEdit::end() {
  for (int col = last(); col >= cursor_; --col) {
    if (at(col) != ' ') {
      cursor_ = col + 1;
      return;
    }
  }
}

}  // namespace

std::string editField(Context& ctx, const ActiveField& field,
                      std::optional<std::string_view> repeat) {
  return FieldEdit(ctx, field, repeat).run();
}

}  // namespace maildeck
