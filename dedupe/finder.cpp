#include "dedupe/finder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <string_view>

#include "dedupe/similarity.h"

namespace maildeck {

namespace {

using F = LabelForm;

// From `against` at similarity lo and below to `forIt` at hi and above, in
// a straight line between.
double graded(double s, double lo, double hi, double against, double forIt) {
  if (s >= hi) return forIt;
  if (s <= lo) return against;
  return against + (forIt - against) * (s - lo) / (hi - lo);
}

// Last names spelt as they sound (Smith, Smyth) count as nearly alike
// whatever their letters say.
double lastNameSimilarity(std::string_view a, std::string_view b, std::string_view codeA,
                          std::string_view codeB) {
  if (a == b) return 1;
  double s = jaroWinkler(a, b);
  if (codeA == codeB) s = std::max(s, 0.93);
  return s;
}

// One label's names as they are compared: the name and its sound code.
struct Name {
  std::string_view text, code;
};

// The most a last name and a first name compared can add (namesScore's best).
double bestNamesScore(const Name& firstA, const Name& lastA, const Name& firstB,
                      const Name& lastB) {
  double best = 0;
  if (!lastA.text.empty() && !lastB.text.empty()) best += 4;
  if (!firstA.text.empty() && !firstB.text.empty()) {
    best += firstA.text.size() == 1 || firstB.text.size() == 1 ? 1 : 3;
  }
  return best;
}

double namesScore(const Name& firstA, const Name& lastA, const Name& firstB, const Name& lastB) {
  double score = 0;
  if (!lastA.text.empty() && !lastB.text.empty()) {
    score += graded(lastNameSimilarity(lastA.text, lastB.text, lastA.code, lastB.code), 0.70, 0.93,
                    -8, 4);
  }
  if (!firstA.text.empty() && !firstB.text.empty()) {
    if (firstA.text.size() == 1 || firstB.text.size() == 1) {
      // An initial for a first name.
      score += firstA.text[0] == firstB.text[0] ? 1 : -3;
    } else {
      // Another first name at the same address is another person of the
      // family: strong evidence against.
      score += graded(jaroWinkler(firstA.text, firstB.text), 0.70, 0.92, -12, 3);
    }
  }
  return score;
}

// The weights the address fields add, each 0 where either label lacks the
// field. Those told by equality are weighed at once; the street and the city
// need a similarity, which `weighSimilar` works out, and until then hold the
// most they can add.
struct AddressWeights {
  double house = 0, street = 0, unit = 0, city = 0, state = 0, zip = 0;

  AddressWeights(const LabelForm& a, const LabelForm& b) : a_(a), b_(b) {
    if (both(F::kHouse)) house = a.get(F::kHouse) == b.get(F::kHouse) ? 3 : -8;
    if (both(F::kStreet)) street = 2.5;
    if (both(F::kUnit)) {
      // The flat's number tells ("Apt 4", "Apartment 4" and "# 4" are one).
      auto number = [](std::string_view unit) { return unit.substr(unit.rfind(' ') + 1); };
      unit = number(a.get(F::kUnit)) == number(b.get(F::kUnit)) ? 1 : -10;
    }
    if (both(F::kCity)) city = 1;
    if (both(F::kState)) state = a.get(F::kState) == b.get(F::kState) ? 0.5 : -1.5;
    if (both(F::kZip)) zip = a.get(F::kZip) == b.get(F::kZip) ? 2.5 : -8;
  }

  void weighSimilar() {
    if (both(F::kStreet))
      street = graded(jaroWinkler(a_.get(F::kStreet), b_.get(F::kStreet)), 0.70, 0.90, -3, 2.5);
    if (both(F::kCity))
      city = graded(jaroWinkler(a_.get(F::kCity), b_.get(F::kCity)), 0.70, 0.90, -1.5, 1);
  }

  // Always added up in this one order, so a score comes out the same to the
  // last bit however it was reached.
  double sum() const { return house + street + unit + city + state + zip; }

 private:
  bool both(F::Field f) const { return a_.has(f) && b_.has(f); }
  const LabelForm& a_;
  const LabelForm& b_;
};

bool isNumber(std::string_view word) { return !word.empty() && word[0] >= '0' && word[0] <= '9'; }

void splitWords(std::string_view text, std::vector<std::string_view>& words,
                std::vector<std::string_view>& numbers) {
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view w = text.substr(at, end - at);
    if (!w.empty()) (isNumber(w) ? numbers : words).push_back(w);
    at = end + 1;
  }
}

// The words of a label as one text: a free-style label's lines, an address
// label's fields, both in short forms.
std::string wordsOf(const LabelForm& f) {
  std::string text;
  auto put = [&](std::string_view s) {
    if (s.empty()) return;
    if (!text.empty()) text += ' ';
    text += s;
  };
  if (f.freeStyle()) {
    for (std::string_view w : addressWords(f.get(F::kText))) put(w);  // short forms
    return text;
  }
  for (F::Field field : {F::kFirst, F::kInitial, F::kLast, F::kCompany, F::kHouse, F::kStreet,
                         F::kUnit, F::kCity, F::kState, F::kZip}) {
    put(f.get(field));
  }
  return text;
}

// Two labels compared as text: the share of words that agree (allowing for
// typing errors), and the numbers in them, which must agree exactly.
double textScore(const LabelForm& a, const LabelForm& b) {
  const std::string textA = wordsOf(a), textB = wordsOf(b);
  std::vector<std::string_view> wordsA, wordsB, numbersA, numbersB;
  splitWords(textA, wordsA, numbersA);
  splitWords(textB, wordsB, numbersB);
  if (wordsA.empty() || wordsB.empty()) return 0;
  std::vector<bool> taken(wordsB.size());
  int agreeing = 0;
  for (std::string_view w : wordsA) {
    double best = 0.88;
    size_t found = wordsB.size();
    for (size_t j = 0; j < wordsB.size(); ++j) {
      if (taken[j]) continue;
      double s = w == wordsB[j] ? 1 : jaroWinkler(w, wordsB[j]);
      if (s >= best) best = s, found = j;
    }
    if (found < wordsB.size()) taken[found] = true, ++agreeing;
  }
  const double share = 2.0 * agreeing / static_cast<double>(wordsA.size() + wordsB.size());
  double score = graded(share, 0.5, 0.9, -6, 8);
  if (!numbersA.empty() && !numbersB.empty()) {
    auto missing = [](const std::vector<std::string_view>& from,
                      const std::vector<std::string_view>& in) {
      int n = 0;
      for (std::string_view x : from) n += std::find(in.begin(), in.end(), x) == in.end();
      return n;
    };
    const int differing = std::max(missing(numbersA, numbersB), missing(numbersB, numbersA));
    const int common = static_cast<int>(numbersA.size()) - missing(numbersA, numbersB);
    score += differing > 0 ? -8.0 * std::min(differing, 2) : 1.5 * std::min(common, 3);
  }
  return score;
}

// A bound is summed in another order than the score it bounds: this much
// below the floor it is below it whatever the rounding.
constexpr double kRounding = 1e-6;

// What a score that cannot reach its floor is given: below any floor.
constexpr double kBelow = -std::numeric_limits<double>::infinity();

// personScore for a caller that needs the score only when it reaches `floor`
// (a duplicate's threshold): a pair whose best still possible falls short is
// left as soon as that shows, the cheap fields weighed first, and the names
// swapped only where that could score higher. The score when it reaches the
// floor, otherwise kBelow or some other score below it.
double personScoreReaching(const LabelForm& a, const LabelForm& b, double floor) {
  if (a.freeStyle() || b.freeStyle()) return textScore(a, b);
  const Name firstA{a.get(F::kFirst), a.code(0)}, lastA{a.get(F::kLast), a.code(1)};
  const Name firstB{b.get(F::kFirst), b.code(0)}, lastB{b.get(F::kLast), b.code(1)};
  AddressWeights address(a, b);
  const double initial =
      a.has(F::kInitial) && b.has(F::kInitial) && a.get(F::kInitial) != b.get(F::kInitial) ? -2 : 0;
  const bool nameless =
      (!a.has(F::kFirst) && !a.has(F::kLast)) || (!b.has(F::kFirst) && !b.has(F::kLast));
  const bool companies = a.has(F::kCompany) && b.has(F::kCompany);
  // Without names the company is who the label is for.
  const double companyWeight = nameless ? 4 : 1;
  double company = companies ? companyWeight : 0;
  const double phone =
      a.has(F::kPhone) && b.has(F::kPhone) ? (a.get(F::kPhone) == b.get(F::kPhone) ? 2 : -0.5) : 0;
  const double bestStraight = bestNamesScore(firstA, lastA, firstB, lastB);
  const double bestSwapped = bestNamesScore(firstA, lastA, lastB, firstB);
  auto outOfReach = [&](double names) {
    return names + address.sum() + initial + company + phone < floor - kRounding;
  };
  if (outOfReach(std::max(bestStraight, bestSwapped))) return kBelow;
  address.weighSimilar();
  if (companies) {
    company = graded(jaroWinkler(a.get(F::kCompany), b.get(F::kCompany)), 0.6, 0.9, -companyWeight,
                     companyWeight);
  }
  if (outOfReach(std::max(bestStraight, bestSwapped))) return kBelow;
  double names = namesScore(firstA, lastA, firstB, lastB);
  // A first and last name swapped: only worth weighing where it could beat
  // the names as they stand and reach the floor.
  if (bestSwapped > names && !outOfReach(bestSwapped)) {
    names = std::max(names, namesScore(firstA, lastA, lastB, firstB));
  }
  return names + address.sum() + initial + company + phone;
}

// householdScore, in the same way.
double householdScoreReaching(const LabelForm& a, const LabelForm& b, double floor) {
  for (const LabelForm* f : {&a, &b}) {
    if (!f->has(F::kHouse) || !f->has(F::kStreet)) return 0;
  }
  AddressWeights address(a, b);
  if (address.sum() < floor - kRounding) return kBelow;
  address.weighSimilar();
  return address.sum();
}

double scoreReaching(MatchKind kind, const LabelForm& a, const LabelForm& b, double floor) {
  return kind == MatchKind::Person ? personScoreReaching(a, b, floor)
                                   : householdScoreReaching(a, b, floor);
}

// Between two candidates for one label, a score this much higher is a clear
// choice.
constexpr double kClearMargin = 2;

// FNV-1a, a piece at a time: the hash of the pieces run together.
class KeyHash {
 public:
  KeyHash& operator<<(std::string_view piece) {
    for (char c : piece) {
      h_ ^= static_cast<unsigned char>(c);
      h_ *= 1099511628211ull;
    }
    return *this;
  }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 1469598103934665603ull;
};

// A label's blocking keys, hashed, each once: the house number's key and
// three for each of up to three sound codes.
struct Keys {
  std::array<uint64_t, 1 + 3 * LabelForm::kCodes> key;
  size_t count = 0;
  void put(const KeyHash& h) { key[count++] = h.value(); }
  const uint64_t* begin() const { return key.data(); }
  const uint64_t* end() const { return key.data() + count; }
};

Keys keysOf(MatchKind kind, const LabelForm& f) {
  Keys keys;
  const std::string_view zip = f.get(F::kZip), house = f.get(F::kHouse);
  const std::string_view street = f.get(F::kStreet).substr(0, 3);
  if (!house.empty() && !street.empty() && !zip.empty()) {
    keys.put(KeyHash() << "A" << house << "|" << street << "|" << zip);
  }
  if (kind == MatchKind::Household) return keys;
  // The sound codes of the names, either of which may be in the other's
  // place; a free-style label's first words stand for its name.
  const std::string_view city = f.get(F::kCity).substr(0, 4);
  for (int i = 0; i < LabelForm::kCodes; ++i) {
    const std::string_view code = f.code(i);
    if (code.empty()) continue;
    if (!zip.empty()) keys.put(KeyHash() << code << "Z" << zip);
    if (!house.empty()) keys.put(KeyHash() << code << "H" << house);
    if (!city.empty()) keys.put(KeyHash() << code << "C" << city);
  }
  std::sort(keys.key.begin(), keys.key.begin() + static_cast<ptrdiff_t>(keys.count));
  keys.count = static_cast<size_t>(
      std::unique(keys.key.begin(), keys.key.begin() + static_cast<ptrdiff_t>(keys.count)) -
      keys.key.begin());
  return keys;
}

}  // namespace

double personScore(const LabelForm& a, const LabelForm& b) {
  return personScoreReaching(a, b, kBelow);
}

double householdScore(const LabelForm& a, const LabelForm& b) {
  return householdScoreReaching(a, b, kBelow);
}

double scoreOf(MatchKind kind, const LabelForm& a, const LabelForm& b) {
  return scoreReaching(kind, a, b, kBelow);
}

std::vector<uint64_t> blockingKeys(MatchKind kind, const LabelForm& f) {
  const Keys keys = keysOf(kind, f);
  return std::vector<uint64_t>(keys.begin(), keys.end());
}

int DuplicateIndex::add(LabelForm form) {
  const int place = size();
  for (uint64_t key : keysOf(kind_, form)) {
    Block& block = blocks_[key];
    links_.push_back({place, block.last});
    block.last = static_cast<int32_t>(links_.size() - 1);
    ++block.size;
  }
  forms_.push_back(std::move(form));
  return place;
}

std::vector<int32_t> DuplicateIndex::candidates(const LabelForm& form, int below) const {
  std::vector<int32_t> out;
  for (uint64_t key : keysOf(kind_, form)) {
    auto block = blocks_.find(key);
    if (block == blocks_.end() || block->second.size > kMaxBlock) continue;
    for (int32_t at = block->second.last; at >= 0; at = links_[static_cast<size_t>(at)].before) {
      const int32_t place = links_[static_cast<size_t>(at)].place;
      if (place < below) out.push_back(place);
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<Match> DuplicateIndex::matchesOf(const LabelForm& form) const {
  std::vector<Match> matches;
  for (int32_t place : candidates(form, size())) {
    const double s =
        scoreReaching(kind_, form, forms_[static_cast<size_t>(place)], kDuplicateThreshold);
    if (s >= kDuplicateThreshold) matches.push_back({place, s});
  }
  std::stable_sort(matches.begin(), matches.end(),
                   [](const Match& x, const Match& y) { return x.score > y.score; });
  return matches;
}

bool DuplicateIndex::hasMatch(const LabelForm& form) const {
  const std::vector<int32_t> places = candidates(form, size());
  return std::any_of(places.begin(), places.end(), [&](int32_t place) {
    return scoreReaching(kind_, form, forms_[static_cast<size_t>(place)], kDuplicateThreshold) >=
           kDuplicateThreshold;
  });
}

std::vector<DuplicatePair> DuplicateIndex::pairs() const {
  std::vector<DuplicatePair> found;
  for (int second = 0; second < size(); ++second) {
    const LabelForm& form = forms_[static_cast<size_t>(second)];
    for (int32_t first : candidates(form, second)) {
      const double s =
          scoreReaching(kind_, forms_[static_cast<size_t>(first)], form, kDuplicateThreshold);
      if (s >= kDuplicateThreshold) found.push_back({first, second, s});
    }
  }
  std::sort(found.begin(), found.end(), [](const DuplicatePair& x, const DuplicatePair& y) {
    if (x.score != y.score) return x.score > y.score;
    return std::pair(x.first, x.second) < std::pair(y.first, y.second);
  });
  return found;
}

std::vector<DuplicateGroup> groupPairs(const DuplicateIndex& index,
                                       const std::vector<DuplicatePair>& pairs) {
  const size_t places = static_cast<size_t>(index.size());
  std::vector<int> parent(places);
  std::iota(parent.begin(), parent.end(), 0);
  auto root = [&](int x) {
    while (parent[static_cast<size_t>(x)] != x) {
      parent[static_cast<size_t>(x)] = parent[static_cast<size_t>(parent[static_cast<size_t>(x)])];
      x = parent[static_cast<size_t>(x)];
    }
    return x;
  };
  // The members of each group so far, kept at its root.
  std::vector<std::vector<int>> members(places);
  auto membersOf = [&](int r) -> std::vector<int>& {
    std::vector<int>& m = members[static_cast<size_t>(r)];
    if (m.empty()) m.push_back(r);
    return m;
  };
  std::vector<double> weakest(places, 0);
  // A label as like one of two plainly different people as the other (a copy
  // without its first name at a family's address) is left out: it could be
  // either of them.
  std::vector<std::vector<std::pair<int, double>>> partners(places);
  for (const DuplicatePair& p : pairs) {
    partners[static_cast<size_t>(p.first)].push_back({p.second, p.score});
    partners[static_cast<size_t>(p.second)].push_back({p.first, p.score});
  }
  std::vector<bool> ambiguous(places, false);
  for (size_t x = 0; x < places; ++x) {
    const auto& near = partners[x];
    for (size_t i = 0; i < near.size() && !ambiguous[x]; ++i) {
      for (size_t j = i + 1; j < near.size() && !ambiguous[x]; ++j) {
        if (std::abs(near[i].second - near[j].second) >= kClearMargin) continue;
        const double between = scoreReaching(index.kind(), index.form(near[i].first),
                                             index.form(near[j].first), kDuplicateThreshold / 2);
        ambiguous[x] = between < kDuplicateThreshold / 2;
      }
    }
  }
  // Best first, so the pair that joins two parts is the weakest link so far.
  for (const DuplicatePair& p : pairs) {
    if (ambiguous[static_cast<size_t>(p.first)] || ambiguous[static_cast<size_t>(p.second)])
      continue;
    const int a = root(p.first), b = root(p.second);
    if (a == b) continue;
    std::vector<int>& ma = membersOf(a);
    std::vector<int>& mb = membersOf(b);
    // A label that is like two others that are plainly not alike (a copy
    // without its first name at a family's address) joins the one it is
    // most like, not both.
    bool contradicted = false;
    for (int x : ma) {
      for (int y : mb) {
        if (scoreReaching(index.kind(), index.form(x), index.form(y), kDuplicateThreshold / 2) <
            kDuplicateThreshold / 2) {
          contradicted = true;
        }
      }
    }
    if (contradicted) continue;
    const int top = std::min(a, b), under = std::max(a, b);
    parent[static_cast<size_t>(under)] = top;
    std::vector<int>& kept = members[static_cast<size_t>(top)];
    std::vector<int>& gone = members[static_cast<size_t>(under)];
    kept.insert(kept.end(), gone.begin(), gone.end());
    std::vector<int>().swap(gone);
    weakest[static_cast<size_t>(top)] = p.score;
  }
  std::vector<DuplicateGroup> groups;
  for (size_t r = 0; r < places; ++r) {
    if (members[r].size() < 2) continue;
    std::sort(members[r].begin(), members[r].end());
    groups.push_back({std::move(members[r]), weakest[r]});
  }
  std::stable_sort(
      groups.begin(), groups.end(),
      [](const DuplicateGroup& x, const DuplicateGroup& y) { return x.score > y.score; });
  return groups;
}

void forEachLiveLabel(FileSet& files, int labelCount,
                      const std::function<void(RecordNumber, const LabelRecord&)>& each) {
  constexpr int kBlock = 512;
  LabelRecord label;
  // Record 1 is the header.
  for (int first = 2; first <= labelCount; first += kBlock) {
    const int n = std::min(kBlock, labelCount - first + 1);
    const std::vector<uint8_t> bytes = files.readLabels(RecordNumber(first), n);
    for (int i = 0; i < n; ++i) {
      std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(i) * FileSet::kLabelLength,
                  FileSet::kLabelLength, label.bytes.begin());
      if (label.deleted()) continue;
      if (label.labelKind() != LabelRecord::kAddressKind &&
          label.labelKind() != LabelRecord::kFreeStyleKind) {
        continue;
      }
      each(RecordNumber(first + i), label);
    }
  }
}

}  // namespace maildeck
