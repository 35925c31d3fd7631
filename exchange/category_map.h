#pragma once

#include <array>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/record.h"

namespace maildeck {

// Category names from an imported file matched to the set's nine categories.
// A name is stored in plain ASCII (Café as Cafe), since the opening of a set
// blanks a name holding any other byte. A name the set does not have yet
// takes the first category without a name; when all nine are named, it is
// refused and remembered, never invented.
class CategoryMap {
 public:
  explicit CategoryMap(const HeaderRecord& header);

  // The category (1-9) for a UTF-8 name, taken in plain ASCII and cut to the
  // 14 characters a name holds. Names are matched without regard to case or
  // trailing blanks.
  std::optional<int> categoryFor(std::string_view utf8Name);

  // Takes the nine names an export of a set carries (categoryNamesText), at
  // their numbers, when the set has no category name yet: the labels that
  // follow then keep their categories by number. A set that has names keeps
  // them, and its labels' categories go by name as ever. True when the
  // numbers are taken.
  bool takeNumbers(const std::array<std::string, HeaderRecord::kCategories>& utf8Names);
  // The flag string of a label in the named categories, or, once the numbers
  // are taken, in the numbered ones when it has any. Each category once.
  std::string flagsFor(const std::vector<std::string>& utf8Names, const std::vector<int>& numbers);

  // The header record with the names that took a category.
  const HeaderRecord& header() const { return header_; }
  // Distinct names that found no free category, in plain ASCII.
  const std::vector<std::string>& refused() const { return refused_; }
  // Distinct names as given whose plain ASCII form was taken in their place,
  // with that form.
  const std::vector<std::pair<std::string, std::string>>& madePlain() const { return madePlain_; }
  // Distinct names as given with nothing left in plain ASCII (李).
  const std::vector<std::string>& nothingLeft() const { return nothingLeft_; }
  // The stored name of category k, trailing blanks removed.
  std::string name(int k) const;

  // The stored name of category k in a header, trailing blanks removed (a
  // name never saved holds zero bytes, shown as blanks).
  static std::string nameIn(const HeaderRecord& header, int k);
  // The form two names are compared in.
  static std::string key(std::string_view name);

 private:
  std::optional<int> lookUp(std::string_view given);

  HeaderRecord header_;
  bool byNumber_ = false;
  std::array<std::string, HeaderRecord::kCategories> keys_;  // of the stored names
  std::vector<std::string> refused_;
  std::set<std::string> refusedKeys_;
  std::vector<std::pair<std::string, std::string>> madePlain_;
  std::vector<std::string> nothingLeft_;
  // Names as given that were looked up, with what they found.
  std::map<std::string, std::optional<int>, std::less<>> known_;
};

// The nine category names of a set as its export carries them: one line a
// name, its number, a blank and the name ("2 Friends"), categories without a
// name left out.
std::string categoryNamesText(const std::array<std::string, HeaderRecord::kCategories>& names);
// The names back from that text: a line that does not start with a number
// from 1 to 9 and a blank is passed over.
std::array<std::string, HeaderRecord::kCategories> categoryNamesFrom(std::string_view text);

// A label's category numbers as its export carries them ("2 7"), and back:
// the numbers 1 to 9 in the text, each once, whatever stands between them.
std::string categoryNumbersText(const std::vector<int>& numbers);
std::vector<int> categoryNumbersFrom(std::string_view text);

}  // namespace maildeck
