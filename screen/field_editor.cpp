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

// One call of editField. The field's text is held in `text_`, as many bytes
// as the field holds, blank to the end; its cells show the part from `first_`
// on. A field no longer than its cells always shows all of it, so its text is
// what its cells show.
class FieldEdit {
 public:
  FieldEdit(Context& ctx, const ActiveField& field, std::optional<std::string_view> repeat,
            std::optional<std::string_view> text)
      : ctx_(ctx),
        screen_(ctx.screen()),
        field_(field),
        repeat_(repeat.value_or("")),
        f3_(repeat ? F3::On : F3::Off),
        capacity_(field.capacity()) {
    if (text) {
      text_ = std::string(text->substr(0, static_cast<size_t>(capacity_)));
      text_.resize(static_cast<size_t>(capacity_), ' ');
      show();
    } else {
      text_ = screen_.text(field_.row, field_.col, field_.width);
    }
  }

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
  void deleteAt(int at);
  void clearToEnd();
  void repeat();
  void end();
  // Scrolls a long field so that the cursor is in its cells.
  void follow();
  void show();

  bool scrolls() const { return capacity_ > field_.width; }
  int last() const { return capacity_ - 1; }
  bool pastEnd() const { return cursor_ > last(); }
  uint8_t at(int i) const { return static_cast<uint8_t>(text_[static_cast<size_t>(i)]); }
  // Just after the last character that is not a blank.
  int textEnd() const {
    size_t end = text_.find_last_not_of(' ');
    return end == std::string::npos ? 0 : static_cast<int>(end) + 1;
  }
  // Writes in the current colours, which the caller has set for the field.
  void write(int i, uint8_t ch) {
    text_[static_cast<size_t>(i)] = static_cast<char>(ch);
    if (i < first_ || i >= first_ + field_.width) return;
    screen_.locate(field_.row, field_.col + i - first_);
    screen_.put(ch);
  }

  Context& ctx_;
  Screen& screen_;
  ActiveField field_;
  std::string repeat_;
  F3 f3_;
  int capacity_;
  std::string text_;
  int first_ = 0;   // the character in the field's first cell
  int cursor_ = 0;  // 0 .. capacity_, the position past the end
};

void FieldEdit::show() {
  screen_.locate(field_.row, field_.col);
  for (int i = 0; i < field_.width; ++i) {
    const int at = first_ + i;
    screen_.put(at < capacity_ ? this->at(at) : static_cast<uint8_t>(' '));
  }
}

void FieldEdit::follow() {
  if (!scrolls()) return;
  int first = first_;
  if (cursor_ < first) first = cursor_;
  if (cursor_ >= first + field_.width) first = cursor_ - field_.width + 1;
  first = std::clamp(first, 0, capacity_ - field_.width);
  if (first == first_) return;
  first_ = first;
  show();
}

// Keys come in the order they were typed, so a key action pressed while a key
// of the loop is being handled is simply the next key read: it runs once the
// editor waits again, and nothing is left pending when the call ends.
std::string FieldEdit::run() {
  screen_.setUnderlineCursor(true);
  screen_.setCursorVisible(true);
  std::string result;
  for (;;) {
    follow();
    screen_.locate(field_.row, field_.col + cursor_ - first_);
    Key key = ctx_.console.waitKey();
    if (std::optional<Edit> action = keyAction(key)) {
      apply(*action, key);
      continue;
    }
    if (f3_ == F3::On) f3_ = F3::Held;
    Edit edit = loopEdit(key);
    if (edit == Edit::Finish) {
      result = rtrim(text_);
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
  if (field_.characters == FieldCharacters::Path && key == Key::character('~')) return Edit::Insert;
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
      if (cursor_ > 0) {
        --cursor_;
      } else {
        errorTone(ctx_);
      }
      break;
    case Edit::Right:
      // A long field's blanks past its text lead nowhere.
      if (cursor_ < (scrolls() ? std::min(last(), textEnd()) : last())) {
        ++cursor_;
      } else {
        errorTone(ctx_);
      }
      break;
    case Edit::Home:
      cursor_ = 0;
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
  if (cursor_ > 0) {
    --cursor_;
  } else {
    errorTone(ctx_);
  }
  deleteAt(cursor_);
}

// From past the end this just blanks the last cell.
void FieldEdit::deleteAt(int from) {
  for (int c = from; c < last(); ++c) write(c, at(c + 1));
  write(last(), ' ');
}

void FieldEdit::clearToEnd() {
  for (int col = std::min(cursor_, last()); col <= last(); ++col) write(col, ' ');
}

void FieldEdit::repeat() {
  for (int i = 0; i < capacity_; ++i) {
    char ch = i < static_cast<int>(repeat_.size()) ? repeat_[static_cast<size_t>(i)] : ' ';
    write(i, static_cast<uint8_t>(ch));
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
  return FieldEdit(ctx, field, repeat, std::nullopt).run();
}

std::string editFieldText(Context& ctx, const ActiveField& field, std::string_view text) {
  return FieldEdit(ctx, field, std::nullopt, text).run();
}

}  // namespace maildeck
