#include "review/duplicates_walk.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

#include "data/file_set.h"
#include "dedupe/finder.h"
#include "dedupe/label_form.h"
#include "dedupe/merge.h"
#include "screen/toolkit.h"

namespace maildeck {

namespace {

using L = LabelRecord;

// The walk's screen: a frame a label at each side, 35 columns wide with 33
// inside (a full city line is 33 characters), and between them what each row
// holds. The keys below, one message row under them.
constexpr int kFrameTop = 2;
constexpr int kFrameBottom = 18;
constexpr int kLeftFrame = 1;
constexpr int kRightFrame = 46;
constexpr int kFrameWidth = 35;
constexpr int kValueWidth = 33;
constexpr int kCaptionCol = 36;
constexpr int kCaptionWidth = 10;
constexpr int kFirstValueRow = 3;
constexpr int kMessageRow = 24;
constexpr int kMessageCol = 3;
constexpr int kMessageWidth = 76;

struct Pair {
  RecordNumber left;  // the older label: the smaller record number
  RecordNumber right;
};

// Every pair of live labels the finder gives, best first, but those marked
// as different people.
std::vector<Pair> pairsToOffer(Context& ctx, const DifferentPairs& different) {
  DuplicateIndex index;
  std::vector<RecordNumber> records;  // by place in the index
  forEachLiveLabel(ctx.files, ctx.files.labelRecordCount(),
                   [&](RecordNumber n, const LabelRecord& label) {
                     index.add(LabelForm(label));
                     records.push_back(n);
                   });
  std::vector<Pair> pairs;
  for (const DuplicatePair& p : index.pairs()) {
    const RecordNumber a = records[static_cast<size_t>(p.first)];
    const RecordNumber b = records[static_cast<size_t>(p.second)];
    if (!different.contains({a.value(), b.value()})) pairs.push_back({a, b});
  }
  return pairs;
}

// A stretch of a row, and whether the two labels differ in the field it shows.
struct Piece {
  std::string text;
  bool differs = false;
};
using Pieces = std::vector<Piece>;

std::string fieldText(const LabelRecord& label, FieldSpec f) { return rtrim(label.get(f)); }

Pieces fieldPieces(const LabelRecord& x, const LabelRecord& y, FieldSpec f) {
  std::string text = fieldText(x, f);
  bool differs = text != fieldText(y, f);
  return {{std::move(text), differs}};
}

struct Joined {
  FieldSpec field;
  std::string_view before;  // between it and a filled field before it
};

// Fields on one line, the empty ones left out, as the label view joins them.
Pieces joinedPieces(const LabelRecord& x, const LabelRecord& y,
                    std::initializer_list<Joined> parts) {
  Pieces pieces;
  for (const Joined& part : parts) {
    std::string text = fieldText(x, part.field);
    if (text.empty()) continue;
    if (!pieces.empty()) pieces.push_back({std::string(part.before), false});
    bool differs = text != fieldText(y, part.field);
    pieces.push_back({std::move(text), differs});
  }
  return pieces;
}

bool addressLabel(const LabelRecord& label) { return label.labelKind() == L::kAddressKind; }

// The five rows of a label's text: an address label's name, company, two
// address lines and city line, or a free-style label's lines.
Pieces bodyPieces(const LabelRecord& x, const LabelRecord& y, int row) {
  if (addressLabel(x) && addressLabel(y)) {
    switch (row) {
      case 0:
        return joinedPieces(x, y, {{L::kFirstName, ""}, {L::kInitial, " "}, {L::kLastName, " "}});
      case 1:
        return fieldPieces(x, y, L::kCompany);
      case 2:
        return fieldPieces(x, y, L::kAddress1);
      case 3:
        return fieldPieces(x, y, L::kAddress2);
      default:
        return joinedPieces(x, y, {{L::kCity, ""}, {L::kState, ", "}, {L::kZipCode, "  "}});
    }
  }
  // A free-style label beside any other: its rows compared as text.
  auto line = [row](const LabelRecord& label) {
    if (!addressLabel(label)) return fieldText(label, L::textLine(row + 1));
    std::string text;
    for (const Piece& p : bodyPieces(label, label, row)) text += p.text;
    return text;
  };
  std::string text = line(x);
  bool differs = text != line(y);
  return {{std::move(text), differs}};
}

std::string categoryDigits(const LabelRecord& label) {
  const std::string flags = rtrim(label.get(L::kCategoryFlags));
  std::string digits;
  for (size_t i = 0; i < flags.size() && i < 9; ++i) {
    if (flags[i] != 'T') continue;
    if (!digits.empty()) digits += ' ';
    digits += static_cast<char>('1' + i);
  }
  return digits;
}

struct Row {
  std::string_view caption;
  Pieces left, right;
};

std::vector<Row> rowsOf(const LabelRecord& a, const LabelRecord& b) {
  std::vector<Row> rows;
  rows.push_back({"Title", fieldPieces(a, b, L::kTitle), fieldPieces(b, a, L::kTitle)});
  const bool bothAddress = addressLabel(a) && addressLabel(b);
  const bool bothFree = !addressLabel(a) && !addressLabel(b);
  constexpr std::string_view kAddressCaptions[] = {"Name", "Company", "Address", "", "City"};
  constexpr std::string_view kLineCaptions[] = {"Line 1", "Line 2", "Line 3", "Line 4", "Line 5"};
  for (int i = 0; i < 5; ++i) {
    std::string_view caption = bothAddress ? kAddressCaptions[i] : bothFree ? kLineCaptions[i] : "";
    rows.push_back({caption, bodyPieces(a, b, i), bodyPieces(b, a, i)});
  }
  rows.push_back({"", {}, {}});
  struct Extra {
    std::string_view caption;
    FieldSpec field;
  };
  for (const Extra& e :
       {Extra{"Phone 1", L::kPhone1}, Extra{"Phone 2", L::kPhone2}, Extra{"Date 1", L::kDate1},
        Extra{"Date 2", L::kDate2}, Extra{"Associate", L::kAssociate},
        Extra{"Comment 1", L::kComment1}, Extra{"Comment 2", L::kComment2}}) {
    rows.push_back({e.caption, fieldPieces(a, b, e.field), fieldPieces(b, a, e.field)});
  }
  const std::string da = categoryDigits(a);
  const std::string db = categoryDigits(b);
  rows.push_back({"Categories", {{da, da != db}}, {{db, da != db}}});
  return rows;
}

bool anyDiffers(const Pieces& pieces) {
  return std::any_of(pieces.begin(), pieces.end(), [](const Piece& p) { return p.differs; });
}

// A row's pieces inside a frame, the differing ones in Emphasis, cut to the
// frame and blank to its edge.
void printPieces(Context& ctx, int row, int col, const Pieces& pieces) {
  Screen& s = ctx.screen();
  int used = 0;
  for (const Piece& p : pieces) {
    if (used >= kValueWidth) break;
    if (p.differs) {
      useEmphasis(ctx);
    } else {
      useText(ctx);
    }
    std::string_view text(p.text);
    text = text.substr(0, static_cast<size_t>(kValueWidth - used));
    printAt(s, row, col + used, text);
    used += static_cast<int>(text.size());
  }
  useText(ctx);
  if (used < kValueWidth) repeatAt(s, row, col + used, ' ', kValueWidth - used);
}

std::string recordTitle(RecordNumber n) { return " Record " + std::to_string(n.value()) + " "; }

void drawPair(Context& ctx, const Pair& pair, size_t number, size_t count) {
  Screen& s = ctx.screen();
  const LabelRecord a = ctx.files.readLabel(pair.left);
  const LabelRecord b = ctx.files.readLabel(pair.right);
  useText(ctx);
  repeatAt(s, 1, 1, ' ', Screen::kCols);
  printAt(s, 1, 2, "Duplicates in " + ctx.state.baseName);
  const std::string counted = "Pair " + std::to_string(number) + " of " + std::to_string(count);
  s.setForeground(ctx.state.scheme.highlight());
  printAt(s, 1, Screen::kCols - static_cast<int>(counted.size()), counted);
  useText(ctx);
  for (int left : {kLeftFrame, kRightFrame}) {
    drawDoubleBox(s, kFrameTop, kFrameBottom, left, left + kFrameWidth - 1);
  }
  s.setForeground(ctx.state.scheme.highlight());
  printAt(s, kFrameTop, kLeftFrame + 2, recordTitle(pair.left));
  printAt(s, kFrameTop, kRightFrame + 2, recordTitle(pair.right));
  int row = kFirstValueRow;
  for (const Row& r : rowsOf(a, b)) {
    printPieces(ctx, row, kLeftFrame + 1, r.left);
    printPieces(ctx, row, kRightFrame + 1, r.right);
    // The caption between the frames, in Emphasis when the row differs, so
    // that a field filled on one side only stands out too.
    if (anyDiffers(r.left) || anyDiffers(r.right)) {
      useEmphasis(ctx);
    } else {
      useText(ctx);
    }
    std::string caption(static_cast<size_t>(kCaptionWidth), ' ');
    caption.replace((caption.size() - r.caption.size()) / 2, r.caption.size(), r.caption);
    printAt(s, row, kCaptionCol, caption);
    ++row;
  }
  useText(ctx);
}

void drawKeys(Context& ctx) {
  printHotPieces(ctx, 20, 3, {"1", "  Keep the left label, the right one merged into it"});
  printHotPieces(ctx, 21, 3, {"2", "  Keep the right label, the left one merged into it"});
  printHotPieces(ctx, 22, 3, {"B", "  Both are different people: not offered again"});
  printHotPieces(ctx, 23, 3, {"N", "  Next pair, nothing decided"});
  useEmphasis(ctx);
  printAt(ctx.screen(), 23, 46, "Esc");
  useText(ctx);
  printAt(ctx.screen(), 23, 49, "  End the walk");
}

void showMessage(Context& ctx, std::string_view text) {
  useText(ctx);
  std::string line(text.substr(0, kMessageWidth));
  line.resize(kMessageWidth, ' ');
  printAt(ctx.screen(), kMessageRow, kMessageCol, line);
}

// A notice on the review screen's message area, until a key is struck; then
// the review screen's command loop again.
Destination notice(Context& ctx, std::string_view text) {
  Screen& s = ctx.screen();
  useText(ctx);
  std::string line(text.substr(0, 55));
  printAt(s, 23, 25, line);
  waitAnyKey(ctx);
  repeatAt(s, 23, 25, ' ', static_cast<int>(line.size()));
  return Destination::review('G');
}

std::string numberText(RecordNumber n) { return std::to_string(n.value()); }

}  // namespace

DifferentPairs differentPairsOf(std::string_view text) {
  DifferentPairs pairs;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    int first = 0;
    int second = 0;
    const char* p = line.data();
    const char* stop = line.data() + line.size();
    auto [afterFirst, e1] = std::from_chars(p, stop, first);
    if (e1 != std::errc() || afterFirst == stop || *afterFirst != ' ') continue;
    auto [afterSecond, e2] = std::from_chars(afterFirst + 1, stop, second);
    if (e2 != std::errc() || afterSecond != stop) continue;
    if (first < 2 || second <= first) continue;
    pairs.insert({first, second});
  }
  return pairs;
}

std::string differentPairsText(const DifferentPairs& pairs) {
  std::string text;
  for (const auto& [first, second] : pairs) {
    text += std::to_string(first) + " " + std::to_string(second) + "\n";
  }
  return text;
}

Destination duplicatesWalk(Context& ctx) {
  Screen& s = ctx.screen();
  const std::string labelFile = FileSet::labelFileName(ctx.state.baseName);
  DifferentPairs different;
  try {
    if (std::optional<std::string> text = ctx.setStateFiles.read(labelFile)) {
      different = differentPairsOf(*text);
    }
  } catch (const IoError& e) {
    // Going on would offer the pairs marked in it again, and a B would write
    // over the marks it holds.
    return notice(ctx, "Not read: " + describe(e));
  }
  std::vector<Pair> pairs = pairsToOffer(ctx, different);
  if (pairs.empty()) return notice(ctx, "No duplicate pairs...strike a key");

  useText(ctx);
  s.clear();
  drawKeys(ctx);
  std::string message;
  size_t at = 0;
  bool stopped = false;
  while (at < pairs.size() && !stopped) {
    const Pair pair = pairs[at];
    drawPair(ctx, pair, at + 1, pairs.size());
    showMessage(ctx, message);
    const Key key = ctx.console.waitKey();
    message.clear();
    const int k = upperKey(key);
    if (key == kEsc) {
      stopped = true;
      continue;
    }
    if (k == '1' || k == '2') {
      const MergeDone done = mergeGroup(ctx.files, {pair.left, pair.right}, k == '1' ? 0 : 1);
      const RecordNumber gone = done.deleted.front();
      message = "Record " + numberText(gone) + " merged into record " + numberText(done.kept) +
                " and deleted";
      // The label deleted is in no pair any more; the one kept stays in its
      // other pairs, shown as merged.
      pairs.erase(pairs.begin() + static_cast<ptrdiff_t>(at));
      std::erase_if(pairs, [gone](const Pair& p) { return p.left == gone || p.right == gone; });
    } else if (k == 'B') {
      DifferentPairs marked = different;
      marked.insert({pair.left.value(), pair.right.value()});
      try {
        ctx.setStateFiles.write(labelFile, differentPairsText(marked));
        different = std::move(marked);
        message = "Records " + numberText(pair.left) + " and " + numberText(pair.right) +
                  " are different people";
        pairs.erase(pairs.begin() + static_cast<ptrdiff_t>(at));
      } catch (const IoError& e) {
        // Nothing of the set's own changes: the pair is only not remembered.
        message = "Not remembered: " + describe(e);
        ++at;
      }
    } else if (k == 'N') {
      ++at;
    } else {
      errorFlash(ctx, kMessageRow, 0.2);
    }
  }
  if (!stopped) {
    // What the last key did stays in sight until the walk is left.
    showMessage(ctx, message);
    printAt(s, kMessageRow + 1, kMessageCol, "End of the pairs...strike a key");
    waitAnyKey(ctx);
  }
  return Destination::review('A');
}

}  // namespace maildeck
