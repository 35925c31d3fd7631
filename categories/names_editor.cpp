#include "categories/names_editor.h"

#include <initializer_list>
#include <string_view>

#include "categories/categories.h"
#include "data/record.h"
#include "screen/field_editor.h"
#include "screen/toolkit.h"

namespace maildeck {
namespace {

constexpr int kTextCol = 5;
constexpr int kNameCol = 6;
// Category k's name stands in the category box on row kBoxTop + k.
constexpr int kBoxTop = 15;

// A name holds ASCII only: a set opened with any other byte in a name loses
// that name.
constexpr ActiveField nameField(int k) {
  return {kBoxTop + k, kNameCol, HeaderRecord::kNameWidth, FieldCharacters::Ascii};
}

// Pieces one after another from column 5 of the row, by turns in Text and in
// Emphasis (the key names), starting with Text.
void printKeyed(Context& ctx, int row, std::initializer_list<std::string_view> pieces) {
  ctx.screen().locate(row, kTextCol);
  bool keyName = false;
  for (std::string_view piece : pieces) {
    if (keyName) {
      useEmphasis(ctx);
    } else {
      useText(ctx);
    }
    ctx.screen().print(piece);
    keyName = !keyName;
  }
  useText(ctx);
}

void clearTop(Context& ctx) {
  useText(ctx);
  clearBox(ctx.screen(), 1, 10, kTextCol, 79);
}

void showIntro(Context& ctx) {
  clearTop(ctx);
  printKeyed(ctx, 2, {"Each label can belong to as many as nine categories"});
  printKeyed(ctx, 4, {"You may now name or change these categories"});
  printKeyed(ctx, 6, {"Press keys ", "1 ", "thru ", "9 ", "to select a category to change or"});
  printKeyed(ctx, 7, {"press ", "A ", "to go through the whole list from the top."});
  printKeyed(ctx, 8, {"Press ", "Enter ", "when done or ", "Esc ", "to go back"});
}

void showDone(Context& ctx) {
  clearTop(ctx);
  printKeyed(ctx, 4, {"                      DONE                        "});
  printKeyed(ctx, 6, {"Press ", "Enter ", "to save categories"});
  printKeyed(ctx, 7, {"or Press ", "Esc ", "to do more editing"});
}

class NamesEditor {
 public:
  explicit NamesEditor(Context& ctx) : ctx_(ctx), working_(ctx.files.readHeader()) {}

  Destination run();

 private:
  // False when the user pressed Esc; the stored name is then shown again.
  bool edit(int k);
  // False when the user left the pass with Esc on category 1.
  bool wholeList();
  // True when the user saved.
  bool done();

  Context& ctx_;
  HeaderRecord working_;
};

Destination NamesEditor::run() {
  for (;;) {
    showIntro(ctx_);
    Key key = ctx_.console.waitKey();
    int ch = upperKey(key);
    if (ch >= '1' && ch <= '9') {
      edit(ch - '0');
    } else if (ch == 'A') {
      if (!wholeList()) return Destination::frontMenu();
    } else if (key == kEnter) {
      if (done()) return Destination::frontMenu();
    } else if (key == kEsc) {
      return Destination::frontMenu();
    }
  }
}

bool NamesEditor::edit(int k) {
  ActiveField field = nameField(k);
  Screen& screen = ctx_.screen();
  useText(ctx_);
  // A name never saved is zero bytes, which look blank. Blanks they become, so
  // the editor sees the free cells it can type into.
  for (int col = field.col; col <= field.lastCol(); ++col) {
    if (screen.cell(field.row, col).ch == 0) repeatAt(screen, field.row, col, ' ', 1);
  }
  std::string typed = editField(ctx_, field);
  FieldSpec name = HeaderRecord::categoryName(k);
  if (isEsc(typed)) {
    printAt(screen, field.row, field.col, working_.get(name));
    return false;
  }
  working_.set(name, typed);
  return true;
}

bool NamesEditor::wholeList() {
  int k = 1;
  while (k <= HeaderRecord::kCategories) {
    if (edit(k)) {
      ++k;
    } else if (k == 1) {
      return false;
    } else {
      --k;
    }
  }
  return true;
}

bool NamesEditor::done() {
  for (;;) {
    showDone(ctx_);
    Key key = ctx_.console.waitKey();
    if (key == kEnter) {
      ctx_.files.writeHeader(working_);
      ctx_.files.flush();
      return true;
    }
    if (key == kEsc) return false;
  }
}

}  // namespace

Destination editCategoryNames(Context& ctx) {
  useText(ctx);
  ctx.screen().clear();
  drawCategoryBox(ctx);
  return NamesEditor(ctx).run();
}

}  // namespace maildeck
