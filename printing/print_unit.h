#pragma once

#include <string>
#include <vector>

namespace maildeck {

// What a printing operation hands to the printer: one whole thing to print. The
// lines are laid out for a line printer (margins included, at most 75
// characters); the kind tells the line printer where its fault prompt goes. The
// labels are the same text a label at a time, for a back end that places each
// label in a cell of a sheet.
enum class UnitKind {
  Label,         // a label body on its own (One Across)
  LeftOver,      // the last label of a Two Across run, alone in the left column
  TwoAcrossRow,  // two labels side by side
  SideBySide,    // one label twice, side by side
  RolodexCard,
  Envelope,
  ShippingLabel,
  TestPattern,
};

// One label of a unit: the lines the line printer prints for it, in its order,
// without the margin in front of them and without the empty lines that only
// make up a label's height. Code page 437, like the lines.
struct UnitLabel {
  std::vector<std::string> lines;
  // A shipping label's return address, printed apart above the label.
  std::vector<std::string> returnAddress{};
  // The lines again in the case they were typed (the same bytes but for the
  // letters the line printer put into capitals), for a page, which has
  // capitals for letters code page 437 has none for; empty where the lines
  // hold no capitals of the line printer's making.
  std::vector<std::string> typed{};
  friend bool operator==(const UnitLabel&, const UnitLabel&) = default;
};

struct PrintUnit {
  UnitKind kind = UnitKind::Label;
  std::vector<std::string> lines;
  // Left to right: two for a Two Across row or a side-by-side pair, else one.
  std::vector<UnitLabel> labels{};
  // On sheets, for the first unit of a document: the cell its first label
  // goes in, the first free one of a partly used sheet (from 1; 0 where the
  // document starts where the sheet's options say). The line printer has no
  // cells.
  int firstCell = 0;
  // Begins a new group of labels (a bundle of one ZIP area): on sheets its
  // first label starts a new sheet unless the sheet has none on it yet; the
  // line printer leaves a blank label before it.
  bool newSheet = false;
};

// The one way printed output leaves the program. print returns once every line
// of the unit has reached the printer, in order, each exactly once.
class LabelPrinter {
 public:
  virtual ~LabelPrinter() = default;
  virtual void print(const PrintUnit& unit) = 0;
  // Ends what was printed since the last end as one document, which a page
  // printer then delivers; gives the words that tell the user where it went, or
  // nothing (the line printer has no documents).
  virtual std::string finishDocument() { return {}; }
  // Whether envelopes are fed one at a time by hand, so that the user is asked
  // to load each; a page printer takes them from its tray.
  virtual bool feedsEnvelopesByHand() const { return true; }
};

}  // namespace maildeck
