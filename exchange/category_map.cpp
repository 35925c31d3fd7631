#include "exchange/category_map.h"
#include "platform/ascii.h"

#include <algorithm>

namespace maildeck {

CategoryMap::CategoryMap(const HeaderRecord& header) : header_(header) {
  for (int k = 1; k <= HeaderRecord::kCategories; ++k) keys_[k - 1] = key(name(k));
}

std::string CategoryMap::name(int k) const {
  std::string stored = header_.get(HeaderRecord::categoryName(k));
  // A name never saved holds zero bytes, shown as blanks.
  std::replace(stored.begin(), stored.end(), '\0', ' ');
  return rtrim(stored);
}

std::string CategoryMap::key(std::string_view name) {
  std::string cut(name.substr(0, HeaderRecord::kNameWidth));
  std::replace(cut.begin(), cut.end(), '\0', ' ');
  return upperCase(rtrim(cut));
}

std::optional<int> CategoryMap::categoryFor(std::string_view name) {
  auto it = known_.find(name);
  if (it != known_.end()) return it->second;
  std::optional<int> found = lookUp(name);
  known_.emplace(std::string(name), found);
  return found;
}

std::optional<int> CategoryMap::lookUp(std::string_view name) {
  std::string wanted = key(name);
  if (wanted.empty()) return std::nullopt;
  for (int k = 1; k <= HeaderRecord::kCategories; ++k) {
    if (keys_[k - 1] == wanted) return k;
  }
  for (int k = 1; k <= HeaderRecord::kCategories; ++k) {
    if (!keys_[k - 1].empty()) continue;
    std::string stored(name.substr(0, HeaderRecord::kNameWidth));
    header_.set(HeaderRecord::categoryName(k), rtrim(stored));
    keys_[k - 1] = wanted;
    changed_ = true;
    added_.push_back(rtrim(stored));
    return k;
  }
  std::string refusedName = rtrim(std::string(name.substr(0, HeaderRecord::kNameWidth)));
  bool known = std::any_of(refused_.begin(), refused_.end(),
                           [&](const std::string& r) { return key(r) == wanted; });
  if (!known) refused_.push_back(refusedName);
  return std::nullopt;
}

std::string CategoryMap::flagsFor(std::span<const int> categories) {
  int highest = 0;
  for (int k : categories) highest = std::max(highest, k);
  std::string flags(HeaderRecord::kCategories, ' ');
  for (int k = 1; k <= highest; ++k) flags[k - 1] = 'F';
  for (int k : categories) flags[k - 1] = 'T';
  return flags;
}

}  // namespace maildeck
