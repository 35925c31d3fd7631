#include "review/search.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <vector>

#include "data/file_set.h"
#include "review/review_screen.h"
#include "screen/field_editor.h"
#include "screen/highlight_bar.h"
#include "screen/toolkit.h"
#include "platform/cp437.h"

namespace maildeck {

namespace {

using L = LabelRecord;

constexpr std::array<SearchField, 12> kFields = {{
    {'N', 2, "   Name       ", 17, 1, {L::kLastName}},
    {'F', 3, "   Firm       ", 32, 1, {L::kCompany}},
    {'A', 4, "   Address    ", 32, 2, {L::kAddress1, L::kAddress2}},
    {'C', 5, "   City       ", 17, 1, {L::kCity}},
    {'S', 6, "   State      ", 2, 1, {L::kState}},
    {'Z', 7, "   Zip        ", 10, 1, {L::kZipCode}},
    {'L',
     8,
     "   Line       ",
     32,
     5,
     {L::textLine(1), L::textLine(2), L::textLine(3), L::textLine(4), L::textLine(5)}},
    {'T', 9, "   Title      ", 12, 1, {L::kTitle}},
    {'P', 10, "   Phone      ", 13, 2, {L::kPhone1, L::kPhone2}},
    {'D', 11, "   Date       ", 8, 2, {L::kDate1, L::kDate2}},
    {'O', 12, "   assOciate  ", 25, 1, {L::kAssociate}},
    {'M', 13, "   coMment    ", 30, 2, {L::kComment1, L::kComment2}},
}};

// The fields of a search lie side by side in the record, each as wide as the
// search's width, so that they can be looked at as one stretch of bytes.
constexpr bool sideBySide(const SearchField& f) {
  for (int i = 0; i < f.fieldCount; ++i) {
    if (f.fields[i].offset != f.fields[0].offset + i * f.width || f.fields[i].width != f.width) {
      return false;
    }
  }
  return true;
}
static_assert(std::all_of(kFields.begin(), kFields.end(), sideBySide));

constexpr std::array<std::string_view, 13> kMenuItems = {
    kFields[0].item,  kFields[1].item,  kFields[2].item,  kFields[3].item, kFields[4].item,
    kFields[5].item,  kFields[6].item,  kFields[7].item,  kFields[8].item, kFields[9].item,
    kFields[10].item, kFields[11].item, "   Quit       ",
};
constexpr HighlightBar kMenu{2, 8, kMenuItems};
constexpr int kQuitRow = 14;
constexpr int kWidestField = 32;

// Records read at a time: a full label file is ten megabytes.
constexpr int kBlock = 1024;

void highlightField(Context& ctx, int row) {
  kMenu.draw(ctx, row);
  ctx.screenState.searchFieldHighlight = row;
}

void drawMenu(Context& ctx) {
  Screen& s = ctx.screen();
  useText(ctx);
  drawDoubleBox(s, 1, 15, 7, 22);
  clearBox(s, 2, 14, 8, 21);
  kMenu.draw(ctx, 0);
  s.setForeground(ctx.state.scheme.highlight());
  printAt(s, 15, 9, "Select field");
  setForegroundText(ctx);
  highlightField(ctx, 2);
}

// Which records 2..labelCount are live, and which of those match: the label
// file read once, front to back, in blocks.
struct Scan {
  std::vector<bool> live;
  std::vector<bool> match;
};

Scan scanLabels(Context& ctx, const SearchField& field, std::string_view text) {
  int count = ctx.state.labelCount;
  Scan scan{std::vector<bool>(static_cast<size_t>(std::max(count, 0)) + 1),
            std::vector<bool>(static_cast<size_t>(std::max(count, 0)) + 1)};
  std::vector<uint8_t> block(static_cast<size_t>(kBlock) * FileSet::kLabelLength);
  for (int first = 2; first <= count; first += kBlock) {
    int n = std::min(kBlock, count - first + 1);
    ctx.files.labels().readRecord(
        first, std::span(block.data(), static_cast<size_t>(n) * FileSet::kLabelLength));
    for (int i = 0; i < n; ++i) {
      const uint8_t* record = block.data() + static_cast<size_t>(i) * FileSet::kLabelLength;
      if (record[L::kDeleteMark.offset] == L::kDeleted) continue;
      scan.live[first + i] = true;
      scan.match[first + i] = recordMatches(record, field, text);
    }
  }
  return scan;
}

// Four blanks at row 3, column 41, then the label number with a blank either
// side, in one write.
void showRunningNumber(Screen& s, int position) {
  char text[12] = " ";
  char* end = std::to_chars(text + 1, text + 10, position - 1).ptr;
  *end++ = ' ';
  while (end < text + 4) *end++ = ' ';
  printAt(s, 3, 41, std::string_view(text, static_cast<size_t>(end - text)));
}

Destination found(Context& ctx, int position) {
  RunState& st = ctx.state;
  st.search.matchPosition = position;
  st.currentPosition = positionAt(position);
  useText(ctx);
  printAt(ctx.screen(), 25, 25, "MATCH");
  ctx.console.sleep(0.5);
  printAt(ctx.screen(), 25, 25, "     ");
  setForegroundText(ctx);
  if (std::optional<Destination> left = showCurrentLabel(ctx, SkipDirection::Forwards)) {
    return *left;
  }
  highlightCommand(ctx, Command::Continue);
  return Destination::review('F');
}

Destination notFound(Context& ctx) {
  Screen& s = ctx.screen();
  useText(ctx);
  printAt(s, 23, 25, "No match found...strike a key");
  waitAnyKey(ctx);
  setForegroundText(ctx);
  repeatAt(s, 23, 25, ' ', 29);
  ctx.state.currentPosition = positionAt(ctx.state.search.savedPosition);
  clearBox(s, 21, 24, 25, 79);
  return Destination::review('D');
}

Destination walk(Context& ctx, const SearchField& field) {
  SearchState& search = ctx.state.search;
  int p = findMatch(ctx, field, search.text, search.matchPosition, field.countsAlong());
  return p != 0 ? found(ctx, p) : notFound(ctx);
}

// Asks for the text and searches; nothing when the text was empty or Esc,
// and the menu is then offered again.
std::optional<Destination> fieldSearch(Context& ctx, const SearchField& field) {
  Screen& s = ctx.screen();
  highlightField(ctx, field.row);
  useText(ctx);
  // A new search starts from an empty field: the editor takes its text from
  // the cells, where the text of the last search may still stand, and a
  // narrower field must not show the end of a wider one's text beside it.
  repeatAt(s, 21, 45, ' ', kWidestField);
  std::string typed = editField(ctx, ActiveField{21, 45, field.width});
  if (typed.empty() || isEsc(typed)) {
    if (field.fieldCount == 1) {
      repeatAt(s, 21, 28, ' ', 50);
    } else {
      repeatAt(s, 21, 28, ' ', 16);
    }
    return std::nullopt;
  }
  // Only a search that runs is one Continue can repeat: a search letter
  // without its text would match every label.
  SearchState& search = ctx.state.search;
  search.letter = field.letter;
  search.text = cp437UpperCase(typed);
  search.savedPosition = ctx.state.currentPosition.value();
  search.matchPosition = 1;
  return walk(ctx, field);
}

// The keys of the menu until a search runs or the menu is left; nothing when
// the menu is to be drawn afresh.
std::optional<Destination> menuKeys(Context& ctx) {
  for (;;) {
    Key key = ctx.console.waitKey();
    int current = ctx.screenState.searchFieldHighlight;
    if (key.extended) {
      std::optional<int> row = kMenu.moved(current, key);
      if (!row) return std::nullopt;
      highlightField(ctx, *row);
      continue;
    }
    int k = upperKey(key);
    const SearchField* field = nullptr;
    if (key == kEnter) {
      if (current == kQuitRow) return Destination::review('E');
      for (const SearchField& f : kFields) {
        if (f.row == current) field = &f;
      }
    } else if (k == 'Q' || key == kEsc) {
      return Destination::review('E');
    } else {
      field = searchFieldOf(k);
    }
    if (!field) return std::nullopt;
    useEmphasis(ctx);
    printAt(ctx.screen(), 21, 28, "String to find: ");
    setForegroundText(ctx);
    return fieldSearch(ctx, *field);
  }
}

Destination searchMenu(Context& ctx) {
  for (;;) {
    drawMenu(ctx);
    if (std::optional<Destination> next = menuKeys(ctx)) return *next;
  }
}

}  // namespace

std::span<const SearchField> searchFields() { return kFields; }

const SearchField* searchFieldOf(int letter) {
  for (const SearchField& f : kFields) {
    if (f.letter == letter) return &f;
  }
  return nullptr;
}

bool recordMatches(const uint8_t* record, const SearchField& field, std::string_view text) {
  if (text.empty()) return true;
  // The whole record in capitals (a length the compiler knows is the quickest
  // to upper-case), then the fields of the search as one stretch of it, where
  // a place the text stands counts only when it lies within one field.
  char upper[FileSet::kLabelLength];
  cp437UpperInto(record, sizeof upper, upper);
  const size_t width = static_cast<size_t>(field.width);
  const std::string_view fields(upper + field.fields[0].offset, field.fieldCount * width);
  for (size_t p = fields.find(text); p != std::string_view::npos; p = fields.find(text, p + 1)) {
    if (p / width == (p + text.size() - 1) / width) return true;
  }
  return false;
}

int findMatch(Context& ctx, const SearchField& field, std::string_view text, int from,
              bool countAlong) {
  RunState& st = ctx.state;
  if (from < 1) from = 1;
  if (from > st.indexCount) return 0;
  Scan scan = scanLabels(ctx, field, text);
  std::vector<uint8_t> block(static_cast<size_t>(kBlock) * FileSet::kIndexLength);
  for (int first = from; first <= st.indexCount; first += kBlock) {
    int n = std::min(kBlock, st.indexCount - first + 1);
    ctx.files.index().readRecord(
        first, std::span(block.data(), static_cast<size_t>(n) * FileSet::kIndexLength));
    for (int i = 0; i < n; ++i) {
      const uint8_t* entry = block.data() + static_cast<size_t>(i) * FileSet::kIndexLength;
      int record = static_cast<int16_t>(entry[IndexRecord::kRecordNumberOffset] |
                                        entry[IndexRecord::kRecordNumberOffset + 1] << 8);
      if (record < 1) return 0;
      if (!isLabelRecord(st, record) || !scan.live[record]) continue;
      if (countAlong) showRunningNumber(ctx.screen(), first + i);
      if (scan.match[record]) return first + i;
    }
  }
  return 0;
}

Destination searchCommand(Context& ctx) { return searchMenu(ctx); }

Destination continueCommand(Context& ctx) {
  SearchState& search = ctx.state.search;
  search.savedPosition = ctx.state.currentPosition.value();
  search.matchPosition += 1;
  const SearchField* field = searchFieldOf(search.letter);
  if (!field) return searchMenu(ctx);
  return walk(ctx, *field);
}

}  // namespace maildeck
