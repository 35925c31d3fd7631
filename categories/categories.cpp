#include "categories/categories.h"

#include <algorithm>
#include <array>

#include "data/record.h"
#include "screen/field_editor.h"
#include "screen/toolkit.h"

namespace maildeck {
namespace {

constexpr int kBoxTop = 15;
constexpr int kBoxBottom = 25;
// Category k sits on row kBoxTop + k.
constexpr int rowOf(int category) { return kBoxTop + category; }
constexpr int kCheckCol = 21;

// Where the category digits of a label are typed and shown.
constexpr ActiveField kDigitsField{19, 41, 9};

constexpr int kMessageRow = 21;
constexpr int kMessageCol = 28;
constexpr int kMessageLastCol = 77;

constexpr uint8_t kTopLeft = 218, kTopRight = 191, kBottomLeft = 192, kBottomRight = 217,
                  kHorizontal = 196;

}  // namespace

// The names are drawn as their stored bytes: a name never written holds zero
// bytes, which the terminal shows as blanks.
void drawCategoryBox(Context& ctx) {
  Screen& screen = ctx.screen();
  HeaderRecord header = ctx.files.readHeader();

  printAt(screen, kBoxTop, 1, "  ");
  screen.put(kTopLeft);
  screen.repeat(kHorizontal, 4);
  screen.print("Categories");
  screen.repeat(kHorizontal, 4);
  screen.put(kTopRight);

  for (int k = 1; k <= HeaderRecord::kCategories; ++k) {
    printAt(screen, rowOf(k), 1, "   ");
    screen.put(static_cast<uint8_t>('0' + k));
    screen.put(' ');
    screen.print(header.get(HeaderRecord::categoryName(k)));
  }

  // Nothing follows the bottom edge, so row 25 never scrolls.
  printAt(screen, kBoxBottom, 1, "  ");
  screen.put(kBottomLeft);
  screen.repeat(kHorizontal, 18);
  screen.put(kBottomRight);
}

std::optional<std::string> flagStringOf(std::string_view typed) {
  std::array<bool, HeaderRecord::kCategories + 1> chosen{};
  int highest = 0;
  for (char c : typed) {
    if (c < '1' || c > '9') continue;
    int k = c - '0';
    if (chosen[k]) return std::nullopt;
    chosen[k] = true;
    highest = std::max(highest, k);
  }
  std::string flags;
  for (int k = 1; k <= highest; ++k) flags.push_back(chosen[k] ? 'T' : 'F');
  return flags;
}

std::optional<std::string> categoryEntry(Context& ctx) {
  drawCategoryBox(ctx);
  Screen& screen = ctx.screen();
  for (;;) {
    std::string typed = editField(ctx, kDigitsField);
    if (isEsc(typed)) return std::nullopt;
    std::optional<std::string> flags = flagStringOf(typed);
    clearBox(screen, kMessageRow, kMessageRow, kMessageCol, kMessageLastCol);
    if (flags) return flags;
    // The rejected text stays in the field to be corrected.
    errorTone(ctx);
    printAt(screen, kMessageRow, kMessageCol, typed + ": Same category used twice. Please Redo");
  }
}

void showLabelCategories(Context& ctx, std::string_view flags) {
  Screen& screen = ctx.screen();
  auto inCategory = [&](int k) {
    return static_cast<int>(flags.size()) >= k && flags[k - 1] == 'T';
  };
  std::string digits;
  for (int k = 1; k <= HeaderRecord::kCategories; ++k) {
    screen.locate(rowOf(k), kCheckCol);
    screen.put(inCategory(k) ? cp437::kCheck : uint8_t{' '});
    if (inCategory(k)) digits.push_back(static_cast<char>('0' + k));
  }
  digits.resize(kDigitsField.width, ' ');
  printAt(screen, kDigitsField.row, kDigitsField.col, digits);
}

}  // namespace maildeck
