#pragma once

#include <array>
#include <string>

#include "data/record.h"

namespace maildeck {

// The five colour-scheme entries: 0 is spare, then Background, Text, Emphasis
// and Highlight.
struct ColourScheme {
  std::array<int, 5> entries{0, 1, 7, 15, 4};

  int background() const { return entries[1]; }
  int text() const { return entries[2]; }
  int emphasis() const { return entries[3]; }
  int highlight() const { return entries[4]; }
  friend bool operator==(const ColourScheme&, const ColourScheme&) = default;
};

// The last search of the review screen, kept for Continue for the whole run.
struct SearchState {
  // The field letter of the last search started; 0 before any.
  char letter = 0;
  // The text searched for, upper-cased.
  std::string text;
  // The index position of the last match; a new search starts from 1.
  int matchPosition = 1;
  // currentPosition when the search or Continue started.
  int savedPosition = 1;
};

// One for the whole run, shared by every flow.
struct RunState {
  std::string baseName = "DECK";
  int currentStock = 1;
  std::string leftMargin;
  SearchState search;
  ColourScheme scheme;
  int labelCount = 0;
  int indexCount = 0;
  RecordNumber currentRecord = kHeaderRecord;
  RecordNumber currentPosition = kHeaderRecord;
  double titleTime = 0;

  // The return address that shipping labels print: settings record 1 of the set
  // named settingsBase, as last read (empty name: not read yet).
  SettingsRecord settings;
  std::string settingsBase;
};

}  // namespace maildeck
