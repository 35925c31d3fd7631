#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "data/record.h"
#include "testing/harness.h"

namespace maildeck::testing {

// The text padded with spaces to the width, to write expected printer lines out
// legibly.
inline std::string pad(std::string_view text, size_t width) {
  std::string s(text);
  s.resize(width, ' ');
  return s;
}

// Fields left out of a designated initializer stay empty.
struct AddressFields {
  std::string title{}, first{}, initial{}, last{}, company{}, address1{}, address2{}, city{},
      state{}, zip{};
  std::string phone1{}, phone2{}, flags{};
};

// A label as filing stores it: every field space-padded, the rest zero bytes.
inline LabelRecord addressLabel(const AddressFields& f) {
  LabelRecord r;
  r.set(LabelRecord::kTitle, f.title);
  r.set(LabelRecord::kLabelKind, "A");
  r.set(LabelRecord::kDeleteMark, " ");
  r.set(LabelRecord::kFirstName, f.first);
  r.set(LabelRecord::kInitial, f.initial);
  r.set(LabelRecord::kLastName, f.last);
  r.set(LabelRecord::kCompany, f.company);
  r.set(LabelRecord::kAddress1, f.address1);
  r.set(LabelRecord::kAddress2, f.address2);
  r.set(LabelRecord::kCity, f.city);
  r.set(LabelRecord::kState, f.state);
  r.set(LabelRecord::kZipCode, f.zip);
  r.set(LabelRecord::kPhone1, f.phone1);
  r.set(LabelRecord::kPhone2, f.phone2);
  r.set(LabelRecord::kCategoryFlags, f.flags);
  return r;
}

inline LabelRecord freeStyleLabel(std::string_view title, const std::vector<std::string>& lines,
                                  std::string_view flags = "") {
  LabelRecord r;
  r.set(LabelRecord::kTitle, title);
  r.set(LabelRecord::kLabelKind, "L");
  r.set(LabelRecord::kDeleteMark, " ");
  for (int i = 1; i <= 5; ++i) {
    r.set(LabelRecord::textLine(i), i <= static_cast<int>(lines.size()) ? lines[i - 1] : "");
  }
  r.set(LabelRecord::kCategoryFlags, flags);
  return r;
}

inline LabelRecord deletedCopy(LabelRecord r) {
  r.set(LabelRecord::kDeleteMark, "D");
  return r;
}

// Lays down DECK.PPU and DECK.PND holding the header and these labels, each
// index entry naming the label of its own position.
inline void seedLabels(const TempDir& dir, const std::vector<LabelRecord>& labels) {
  std::string ppu(320, '\0');
  ppu.replace(0, 14, "            DD");
  std::string pnd(16, '\0');
  pnd.replace(0, 12, std::string(12, ' '));
  pnd[14] = 1;
  int n = 1;
  for (const LabelRecord& label : labels) {
    ++n;
    ppu.append(reinterpret_cast<const char*>(label.bytes.data()), label.bytes.size());
    IndexRecord entry;
    entry.set(IndexRecord::kTitle, label.get(LabelRecord::kTitle));
    entry.set(IndexRecord::kLabelKind, label.get(LabelRecord::kLabelKind));
    entry.setRecordNumber(RecordNumber{n});
    pnd.append(reinterpret_cast<const char*>(entry.bytes.data()), entry.bytes.size());
  }
  dir.write("DECK.PPU", ppu);
  dir.write("DECK.PND", pnd);
}

}  // namespace maildeck::testing
