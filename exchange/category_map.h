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
  std::array<std::string, HeaderRecord::kCategories> keys_;  // of the stored names
  std::vector<std::string> refused_;
  std::set<std::string> refusedKeys_;
  std::vector<std::pair<std::string, std::string>> madePlain_;
  std::vector<std::string> nothingLeft_;
  // Names as given that were looked up, with what they found.
  std::map<std::string, std::optional<int>, std::less<>> known_;
};

}  // namespace maildeck
