#pragma once

#include "data/record.h"

namespace maildeck {

// Which way the review screen steps over deleted labels.
enum class SkipDirection { Forwards, Backwards };

// What the screens remember from one visit to the next, for the whole run:
// where their highlights stand and what F3 repeats. Nothing here is stored in
// a file, and the batch commands, which draw no screens, have none of it.
struct ScreenState {
  // The front menu's highlighted row: 12 for item 1 to 18 for item 7.
  int menuRow = 14;
  // The row of the review command bar's highlight, 2 (Next) to 13 (Quit).
  int commandBarHighlight = 2;
  // The row of the search field menu's highlight, 2 (Name) to 14 (Quit).
  int searchFieldHighlight = 2;
  // How the review screen steps over deleted labels when it shows the label
  // at currentPosition: backwards after Last, forwards after any other
  // command or an arrow key.
  SkipDirection reviewDirection = SkipDirection::Forwards;

  // What F3 "Rept last" repeats; blank at start.
  LabelRecord lastAddressLabel = LabelRecord::blank();
  LabelRecord lastFiledLabel = LabelRecord::blank();
  LabelRecord lastFreeStyleLabel = LabelRecord::blank();
};

}  // namespace maildeck
