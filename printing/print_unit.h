#pragma once

#include <string>
#include <vector>

namespace maildeck {

// What a printing operation hands to the printer: one whole thing to print. The
// lines are laid out for a line printer (margins included, at most 75
// characters); the kind tells a back end what the lines make up, so that it can
// place them on a sheet, and tells the line printer where its fault prompt goes.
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

struct PrintUnit {
  UnitKind kind = UnitKind::Label;
  std::vector<std::string> lines;
};

// The one way printed output leaves the program. print returns once every line
// of the unit has reached the printer, in order, each exactly once.
class LabelPrinter {
 public:
  virtual ~LabelPrinter() = default;
  virtual void print(const PrintUnit& unit) = 0;
};

}  // namespace maildeck
