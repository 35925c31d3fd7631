#pragma once

#include <array>
#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/record.h"

namespace maildeck {

// Category names of a set matched to the set's nine categories. A name the set
// does not have yet takes the first category without a name; when all nine
// are named, it is refused and remembered, never invented.
class CategoryMap {
 public:
  explicit CategoryMap(const HeaderRecord& header);

  // The category (1-9) for a code page 437 name, cut to the 14 characters a
  // name holds. Names are matched without regard to case or trailing blanks.
  std::optional<int> categoryFor(std::string_view name);

  // The flag string, padded as a label stores it, for a set of categories.
  static std::string flagsFor(std::span<const int> categories);

  // True once a new name took a category; header() then has it.
  bool changed() const { return changed_; }
  const HeaderRecord& header() const { return header_; }
  // Names that took a category, in the order they did.
  const std::vector<std::string>& added() const { return added_; }
  // Distinct names that found no free category.
  const std::vector<std::string>& refused() const { return refused_; }
  // The stored name of category k, trailing blanks removed.
  std::string name(int k) const;

 private:
  static std::string key(std::string_view name);
  std::optional<int> lookUp(std::string_view name);

  HeaderRecord header_;
  // Names already looked up, as given, with what they found; looked up by
  // string_view without making a string.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::optional<int>, NameHash, std::equal_to<>> known_;
  std::array<std::string, HeaderRecord::kCategories> keys_;
  bool changed_ = false;
  std::vector<std::string> added_;
  std::vector<std::string> refused_;
};

}  // namespace maildeck
