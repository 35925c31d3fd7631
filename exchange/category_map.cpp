/*
 * Turns category names into category numbers while working on its own copy of the header record. A
 * name goes first to a cache of spellings, then is matched by key against the stored names, and
 * last claims an unnamed category. Later lookups can add names, so header() is complete only after
 * the last one.
 */
#include "exchange/category_map.h"

#include <algorithm>

#include "exchange/contact.h"
#include "exchange/text.h"
#include "platform/ascii.h"

namespace maildeck {

CategoryMap::CategoryMap(const HeaderRecord& header) : header_(header) {
  for (int k = 1; k <= HeaderRecord::kCategories; ++k) keys_[k - 1] = key(name(k));
}

std::string CategoryMap::nameIn(const HeaderRecord& header, int k) {
  std::string stored = header.get(HeaderRecord::categoryName(k));
  std::replace(stored.begin(), stored.end(), '\0', ' ');
  return rtrim(stored);
}

std::string CategoryMap::name(int k) const { return nameIn(header_, k); }

std::string CategoryMap::key(std::string_view name) { return upperCase(rtrim(std::string(name))); }

std::optional<int> CategoryMap::categoryFor(std::string_view utf8Name) {
  std::string_view given = trimmedView(utf8Name);
  if (given.empty()) return std::nullopt;
  if (auto it = known_.find(given); it != known_.end()) return it->second;
  std::optional<int> found = lookUp(given);
  // Misses are kept too, so a repeated spelling adds nothing to the report lists.
  known_.emplace(std::string(given), found);
  return found;
}

// A name not looked up before.
std::optional<int> CategoryMap::lookUp(std::string_view given) {
  std::string plain = trimmed(toPlainAscii(given));
  // The cut can leave a blank at the end, so it is trimmed again.
  plain = rtrim(plain.substr(0, HeaderRecord::kNameWidth));
  if (plain.empty()) {
    nothingLeft_.emplace_back(given);
    return std::nullopt;
  }
  // Also true for a name that was only cut.
  if (plain != given) madePlain_.emplace_back(given, plain);
  std::string wanted = key(plain);
  for (int k = 1; k <= HeaderRecord::kCategories; ++k) {
    if (keys_[k - 1] == wanted) return k;
  }
  for (int k = 1; k <= HeaderRecord::kCategories; ++k) {
    if (!keys_[k - 1].empty()) continue;
    header_.set(HeaderRecord::categoryName(k), plain);
    // Kept in step with header_, or the next new name would overwrite this one.
    keys_[k - 1] = wanted;
    return k;
  }
  // Compared by key: "Golf" and then "GOLF" are reported once, as "Golf".
  if (refusedKeys_.insert(wanted).second) refused_.push_back(plain);
  return std::nullopt;
}

}  // namespace maildeck
