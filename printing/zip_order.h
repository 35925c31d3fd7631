#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/record.h"

namespace maildeck {

// The order a run prints its labels in. ZIP order is the run's alone: the
// index stays as it is.
enum class PrintOrder { Index, Zip };

// A ZIP code a label can be sorted and bundled by: five digits, and four
// more (the +4) or none.
struct ZipCode {
  std::string five;
  std::string plus4;
  friend bool operator==(const ZipCode&, const ZipCode&) = default;
};

// The ZIP code a field's text is: "12345", "123456789", "12345-6789" or
// "12345 6789", blanks around it aside. Anything else (blank, letters, a
// Canadian postal code, a digit short) is none.
std::optional<ZipCode> usableZip(std::string_view text);

// The ZIP code of a label: an address label's ZIP field; on a free-style
// label, the lowest line that ends in a ZIP code, after a blank or alone
// ("SPRINGFIELD IL 62704-1234"). None when there is no such ZIP.
std::optional<ZipCode> labelZip(const LabelRecord& label);

// One label a run prints, as the walk of the index found it.
struct RunLabel {
  int position = 0;  // its index entry
  RecordNumber record{1};
  LabelRecord label;
  std::optional<ZipCode> zip;
};

// In ZIP order: by the five digits, then the +4 (none before any), then the
// index position; the labels without a ZIP last, in index order.
void putInZipOrder(std::vector<RunLabel>& labels);

// The bundle a label belongs to when each group sharing the first `digits`
// (3 or 5) ZIP digits starts a new sheet: those digits, or "" for the labels
// without a ZIP, which make a group of their own.
std::string zipGroup(const std::optional<ZipCode>& zip, int digits);

}  // namespace maildeck
