#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "testing/entry_helpers.h"
#include "entry/filing.h"
#include "review/review_screen.h"
#include "testing/flow_fixture.h"

namespace maildeck::testing {

inline LabelRecord freeStyleLabel(std::string_view title, std::string_view line1 = "",
                                  std::string_view flags = "") {
  LabelRecord r = LabelRecord::blank();
  r.set(LabelRecord::kTitle, title);
  r.set(LabelRecord::kLabelKind, "L");
  r.set(LabelRecord::textLine(1), line1);
  r.set(LabelRecord::kCategoryFlags, flags);
  return r;
}

inline LabelRecord addressLabel(std::string_view last, std::string_view first = "Ann") {
  LabelRecord r = LabelRecord::blank();
  r.set(LabelRecord::kTitle, std::string(last.substr(0, 8)) + std::string(first.substr(0, 3)));
  r.set(LabelRecord::kLabelKind, "A");
  r.set(LabelRecord::kFirstName, first);
  r.set(LabelRecord::kLastName, last);
  r.set(LabelRecord::kAddress1, "1 Elm Road");
  r.set(LabelRecord::kCity, "Springfield");
  r.set(LabelRecord::kState, "IL");
  r.set(LabelRecord::kZipCode, "62701");
  return r;
}

// The review screen run directly on a set of labels filed up front.
class ReviewSet {
 public:
  // Files the label as the next record; a deleted one is marked afterwards.
  void add(const LabelRecord& label, bool deleted = false) {
    appendLabel(f.ctx, label);
    if (deleted) {
      LabelRecord d = label;
      d.set(LabelRecord::kDeleteMark, "D");
      f.files.writeLabel(f.state.currentRecord, d);
    }
  }
  // n free-style labels titled L1, L2, ...; the numbers in `deleted` are
  // filed deleted.
  void addNumbered(int n, std::initializer_list<int> deleted = {}) {
    for (int i = 1; i <= n; ++i) {
      bool d = std::find(deleted.begin(), deleted.end(), i) != deleted.end();
      add(freeStyleLabel("L" + std::to_string(i), "text " + std::to_string(i)), d);
    }
  }
  // Runs the screen from `step` on the keys queued; nothing when it was still
  // waiting for a key at the end of them.
  std::optional<Destination> run(char step = 'A') {
    try {
      return runReviewScreen(f.ctx, step);
    } catch (const ScriptExhausted&) {
      return std::nullopt;
    }
  }
  std::optional<Destination> run(std::string_view keys, char step = 'A') {
    f.type(keys);
    return run(step);
  }
  // The label number at row 3, or -1 when none is readable there.
  int labelNumber() {
    std::string shown = f.text(3, 41, 5);
    try {
      return std::stoi(shown);
    } catch (...) {
      return -1;
    }
  }
  std::string title() { return f.text(3, 46, 12); }
  std::string labelBytes(int n) { return recordOf(f.dir.bytes("DECK.PPU"), 320, n); }
  std::string indexBytes(int n) { return recordOf(f.dir.bytes("DECK.PND"), 16, n); }
  // The command drawn as the command bar's highlight (its row in the Text
  // colour), or nothing.
  std::optional<Command> highlightedCommand() {
    std::optional<Command> found;
    for (int i = 0; i <= static_cast<int>(Command::Quit); ++i) {
      const Command command = static_cast<Command>(i);
      if (f.screen().cell(commandRow(command), 8).bg == f.state.scheme.text()) found = command;
    }
    return found;
  }

  FlowFixture f;
};

class ReviewTest : public ::testing::Test, public ReviewSet {};

}  // namespace maildeck::testing
