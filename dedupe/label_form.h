#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/record.h"

namespace maildeck {

// What the duplicate finder knows of one label: its fields folded
// (foldedText, foldedName, the street's short forms) and split the way they
// are compared. A free-style label is read from its lines: they are kept as
// text, and a line that starts with a house number and one that ends with a
// ZIP give it a street and a ZIP as well, for finding whom to compare it with
// and for households.
class LabelForm {
 public:
  enum Field : uint8_t {
    kFirst,    // the first name, run together (JEANPAUL)
    kInitial,  // the middle initial
    kLast,     // the last name, run together (OBRIEN, MCDONALD)
    kCompany,  // words
    kHouse,    // the house number of the street line (12, 12A)
    kStreet,   // the rest of the street line, in short forms (N OAK ST)
    kUnit,     // the second address line, in short forms (APT 4)
    kCity,
    kState,
    kZip,    // the first five digits
    kPhone,  // the last seven digits of the first phone number
    kText,   // a free-style label's lines, folded, one space between words
    kFieldCount
  };

  LabelForm() = default;
  explicit LabelForm(const LabelRecord& label);

  bool freeStyle() const { return freeStyle_; }
  std::string_view get(Field f) const {
    return std::string_view(text_).substr(start_[f], start_[f + 1] - start_[f]);
  }
  bool has(Field f) const { return start_[f + 1] != start_[f]; }

  // The Soundex codes of the names that bring labels together: an address
  // label's first name (0) and last name (1), or with neither its company's
  // (2); a free-style label's first three words. Empty where there is none.
  static constexpr int kCodes = 3;
  std::string_view code(int i) const {
    const auto& c = codes_[static_cast<size_t>(i)];
    return std::string_view(c.data(), c[0] == '\0' ? 0 : c.size());
  }

 private:
  std::string text_;  // the fields back to back
  std::array<uint16_t, kFieldCount + 1> start_{};
  bool freeStyle_ = false;
  std::array<std::array<char, 4>, kCodes> codes_{};  // all '\0' where there is no code
};

}  // namespace maildeck
