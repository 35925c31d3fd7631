/*
 * Checks the duplicate finder from label to group on small hand-made lists, then on generated
 * lists where it is known who each label belongs to. In most cases a base address is varied field
 * by field, the labels are added to an index, its pairs are joined into groups, and the groups are
 * compared with the expected places. A place is a label's position in the order of adding, so that
 * order fixes the numbers expected. Scores worked out in the comments here use the weights in
 * finder_reference_test.cpp, which the finder has to equal exactly.
 */
#include "dedupe/finder.h"

#include <gtest/gtest.h>

#include "testing/people_generator.h"
#include "testing/printing_helpers.h"

namespace maildeck {
namespace {

using testing::AddressFields;
using testing::addressLabel;
using testing::freeStyleLabel;

// The base most cases start from. Against an identical copy it scores 18.5: last name 4, first
// name 3, house 3, street 2.5, city 1, state 0.5, ZIP 2.5, phone 2. Changing a field here shifts
// the margins of the near misses below, some of which are narrow.
AddressFields jon() {
  return {.first = "Jonathan", .last = "Smith", .address1 = "12 Oak Street", .city = "Springfield",
          .state = "IL", .zip = "62704", .phone1 = "217-555-0134"};
}

// Takes the fields by value, so the change is made to a copy and the base stays usable for the
// next variation.
AddressFields with(AddressFields f, const std::function<void(AddressFields&)>& change) {
  change(f);
  return f;
}

// The groups an index of these labels gives, as the labels' positions.
std::vector<std::vector<int>> groupsOf(const std::vector<LabelRecord>& labels,
                                       MatchKind kind = MatchKind::Person) {
  // Labels are added in list order, so a member number in the result is an index into `labels`. A
  // label with no duplicate appears in no group, which is why lists without duplicates are
  // expected to give an empty result.
  DuplicateIndex index(kind);
  for (const LabelRecord& l : labels) index.add(LabelForm(l));
  std::vector<std::vector<int>> groups;
  for (const DuplicateGroup& g : groupPairs(index, index.pairs())) groups.push_back(g.members);
  return groups;
}

using Groups = std::vector<std::vector<int>>;

TEST(DuplicateFinder, GroupsACopyWithEachKindOfError) {
  struct Case {
    const char* what;
    AddressFields copy;
  } cases[] = {
      {"a letter dropped", with(jon(), [](auto& f) { f.last = "Smth"; })},
      {"a letter doubled", with(jon(), [](auto& f) { f.first = "Jonnathan"; })},
      {"two letters swapped", with(jon(), [](auto& f) { f.first = "Jonahtan"; })},
      {"a letter mistyped", with(jon(), [](auto& f) { f.last = "Smiyh"; })},
      {"letters misread", with(jon(), [](auto& f) { f.last = "Srnith"; })},
      {"spelt as it sounds", with(jon(), [](auto& f) { f.last = "Smyth"; })},
      {"the first name left empty", with(jon(), [](auto& f) { f.first = ""; })},
      {"the ZIP and phone left empty", with(jon(), [](auto& f) { f.zip = "", f.phone1 = ""; })},
      {"the street left empty", with(jon(), [](auto& f) { f.address1 = ""; })},
      {"first and last name swapped", with(jon(), [](auto& f) { std::swap(f.first, f.last); })},
      {"an abbreviation", with(jon(), [](auto& f) { f.address1 = "12 Oak St."; })},
      {"capitals", with(jon(), [](auto& f) { f.last = "SMITH", f.city = "SPRINGFIELD"; })},
      {"an accent", with(jon(), [](auto& f) { f.first = "J\x93nathan"; })},  // ô
      {"punctuation", with(jon(), [](auto& f) { f.address1 = "12, Oak Street"; })},
      {"an initial for the first name", with(jon(), [](auto& f) { f.first = "J."; })},
      {"a ZIP+4", with(jon(), [](auto& f) { f.zip = "62704-1234"; })},
      {"three errors at once",
       with(jon(), [](auto& f) { f.last = "Smyth", f.address1 = "12 Oak St", f.city = ""; })},
  };
  // Each copy meets the original in an index of its own, so one case cannot help or hide another.
  // An emptied field only loses its weight: without the first name the pair still has 18.5 - 3 =
  // 15.5, well above the threshold of 8.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(groupsOf({addressLabel(jon()), addressLabel(c.copy)}), (Groups{{0, 1}}));
  }
}

// The margins differ by case. Another house number turns +3 into -8, so 18.5 becomes 7.5, just
// under 8 even with the same phone. Father and son get 4 - 12 for the names and 9.5 for the
// address, 1.5 in all; another last name gives -8 + 3 + 9.5 = 4.5.
TEST(DuplicateFinder, KeepsNearMissesApart) {
  struct Case {
    const char* what;
    AddressFields other;
  } cases[] = {
      {"the same name at another house number", with(jon(), [](auto& f) { f.address1 = "14 Oak Street"; })},
      {"the same name and street in another town",
       with(jon(), [](auto& f) { f.city = "Chatham", f.zip = "62629", f.phone1 = ""; })},
      {"father and son at one address",
       with(jon(), [](auto& f) { f.first = "Robert", f.phone1 = ""; })},
      {"another Smith in the ZIP",
       with(jon(), [](auto& f) { f.first = "Mary", f.address1 = "7 Elm Avenue", f.phone1 = ""; })},
      {"a neighbour in the next flat",
       with(jon(), [](auto& f) { f.address2 = "Apt 2", f.phone1 = ""; })},
      {"another last name at one address",
       with(jon(), [](auto& f) { f.last = "Garcia", f.phone1 = ""; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AddressFields self = jon();
    // A unit counts only when both labels have one. With none on this side the pair would score
    // 16.5 and be grouped; two different units add -10, leaving 6.5. The case is picked by its
    // text, so rewording it in the table means rewording it here.
    if (std::string(c.what) == "a neighbour in the next flat") self.address2 = "Apt 1";
    EXPECT_EQ(groupsOf({addressLabel(self), addressLabel(c.other)}), Groups{});
  }
}

TEST(DuplicateFinder, FreeStyleLabelsAreComparedAsText) {
  const LabelRecord free = freeStyleLabel("SMITH", {"Jonathan Smith", "12 Oak St", "Springfield IL 62704"});
  const LabelRecord typed = freeStyleLabel("SMITH2", {"Jonathon Smith", "12 Oak Street", "Springfield, IL 62704"});
  const LabelRecord elsewhere = freeStyleLabel("SMITH3", {"Jonathan Smith", "40 Oak St", "Springfield IL 62704"});
  AddressFields address = jon();
  // Emptied so that the address label holds no more than the lines of the free-style one.
  address.phone1 = "";
  EXPECT_EQ(groupsOf({free, typed, elsewhere}), (Groups{{0, 1}}));
  // With an address label holding the same.
  EXPECT_EQ(groupsOf({addressLabel(address), elsewhere, free}), (Groups{{0, 2}}));
}

TEST(DuplicateFinder, ChainedPairsFormOneGroupMostCertainFirst) {
  // B is like A and C like B; D and E are a second, less certain, pair.
  const AddressFields a = jon();
  const AddressFields b = with(a, [](auto& f) { f.address1 = "12 Oak St"; });
  // Smyth and Smith share a sound code, which earns the full last name weight, so without the
  // phone this label scores 16.5 against b.
  const AddressFields c = with(b, [](auto& f) { f.last = "Smyth", f.phone1 = ""; });
  // With no city, state or phone, d and e could reach at most 15 even if their first names agreed
  // fully, so their group has to come after the other one.
  const AddressFields d = {.first = "Mary", .last = "Lee", .address1 = "3 Elm Rd", .zip = "10001"};
  const AddressFields e = with(d, [](auto& f) { f.first = "Marie"; });
  DuplicateIndex index;
  // Added out of order on purpose: d, a, e, c, b take places 0 to 4, so the groups are {1, 3, 4}
  // and {0, 2}, with members sorted by place.
  for (const AddressFields& f : {d, a, e, c, b}) index.add(LabelForm(addressLabel(f)));
  std::vector<DuplicateGroup> groups = groupPairs(index, index.pairs());
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].members, (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(groups[1].members, (std::vector<int>{0, 2}));
  EXPECT_GT(groups[0].score, groups[1].score);
  EXPECT_GE(groups[1].score, kDuplicateThreshold);
  // The pairs come best first, each once.
  std::vector<DuplicatePair> pairs = index.pairs();
  // Starting at 1 gives each pair a predecessor to be compared with.
  for (size_t i = 1; i < pairs.size(); ++i) EXPECT_GE(pairs[i - 1].score, pairs[i].score);
}

TEST(DuplicateFinder, ALabelLikeTwoDifferentPeopleJoinsNeither) {
  // A copy without its first name at a family's address could be either.
  const AddressFields father = with(jon(), [](auto& f) { f.first = "Robert", f.phone1 = ""; });
  const AddressFields son = with(jon(), [](auto& f) { f.phone1 = ""; });
  const AddressFields nameless = with(son, [](auto& f) { f.first = ""; });
  // The nameless label scores 13.5 (last name 4, address 9.5) against father and son alike, so
  // nothing favours either, and the expected result is no group at all rather than an arbitrary
  // choice.
  EXPECT_EQ(groupsOf({addressLabel(father), addressLabel(son), addressLabel(nameless)}), Groups{});
  // Its phone number tells which.
  const AddressFields phoned = with(jon(), [](auto& f) { f.first = ""; });
  // The second label is now jon() with its phone, so the phoned copy scores 15.5 against it and
  // still 13.5 against the father, whose empty phone is no evidence.
  EXPECT_EQ(groupsOf({addressLabel(father), addressLabel(jon()), addressLabel(phoned)}),
            (Groups{{1, 2}}));
}

TEST(DuplicateFinder, HouseholdsGroupByAddressAlone) {
  const AddressFields home = with(jon(), [](auto& f) { f.address2 = "Apt 1"; });
  const AddressFields father = with(home, [](auto& f) { f.first = "Robert"; });
  const AddressFields lodger = with(home, [](auto& f) { f.first = "Ann", f.last = "Garcia"; });
  const AddressFields abbreviated =
      with(home, [](auto& f) { f.first = "Ed", f.address1 = "12 Oak St.", f.address2 = "Apartment 1"; });
  const AddressFields nextDoor = with(home, [](auto& f) { f.address1 = "14 Oak Street"; });
  const AddressFields upstairs = with(home, [](auto& f) { f.address2 = "Apt 2"; });
  const AddressFields noStreet = with(home, [](auto& f) { f.address1 = ""; });
  const LabelRecord free = freeStyleLabel("HOME", {"The Occupant", "12 Oak Street", "Springfield IL 62704"});
  // The same address and flat score 9.5 + 1 = 10.5 whatever the names. Next door's house number
  // and the upstairs unit each bring that down to -0.5, and a label without a street scores 0.
  EXPECT_EQ(groupsOf({addressLabel(home), addressLabel(father), addressLabel(lodger),
                      addressLabel(abbreviated), addressLabel(nextDoor), addressLabel(upstairs),
                      addressLabel(noStreet)},
                     MatchKind::Household),
            (Groups{{0, 1, 2, 3}}));
  // A free-style label's street and ZIP lines (without a flat's number: it
  // could be either flat, so only where there is one).
  EXPECT_EQ(groupsOf({addressLabel(home), addressLabel(father), addressLabel(nextDoor), free},
                     MatchKind::Household),
            (Groups{{0, 1, 3}}));
}

TEST(DuplicateFinder, AskingBeforeAddingFindsWhatTheListingWould) {
  DuplicateIndex index;
  index.add(LabelForm(addressLabel(with(jon(), [](auto& f) { f.first = "Mary"; }))));
  index.add(LabelForm(addressLabel(jon())));
  const LabelForm copy(addressLabel(with(jon(), [](auto& f) { f.last = "Smyth"; })));
  std::vector<Match> matches = index.matchesOf(copy);
  // Mary shares the last name, address and phone but gets -12 for the first name, 3.5 in all, so
  // only place 1 is left.
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(matches[0].place, 1);
  // The doubles are compared exactly, so the label asked about is passed first, as the index does.
  EXPECT_EQ(matches[0].score, personScore(copy, index.form(1)));
  // Without an address there is no blocking key to meet anyone by, and full agreement on both
  // names would give only 7.
  EXPECT_TRUE(index.matchesOf(LabelForm(addressLabel({.first = "Ann", .last = "Lee"}))).empty());
}

TEST(DuplicateFinder, ACommonKeyIsLeftOutButDuplicatesStillMeet) {
  // More John Smiths in one ZIP and town than a block takes: the keys of the
  // name with the ZIP or the town are too common, those with the house
  // number still bring a copy to its original.
  std::vector<LabelRecord> labels;
  const char* streets[] = {"Oak Street", "Elm Road", "Pine Avenue"};
  // House numbers run from 1 to 120 without repeats, so keys with the house number stay small. Two
  // of these labels score 7 - 8 + 2.5 + 1 + 2.5 = 5 at best, so they are no duplicates of each
  // other.
  for (int i = 0; i < kMaxBlock + 20; ++i) {
    labels.push_back(addressLabel({.first = "John", .last = "Smith",
                                   .address1 = std::to_string(i + 1) + " " + streets[i % 3],
                                   .city = "Springfield", .zip = "62704"}));
  }
  labels.push_back(addressLabel(
      {.first = "Jon", .last = "Smith", .address1 = "8 Elm Rd", .city = "Springfield", .zip = "62704"}));
  // Place 7 has house number 8 and, as 7 % 3 is 1, Elm Road, which is the address of the copy
  // added last.
  EXPECT_EQ(groupsOf(labels), (Groups{{7, static_cast<int>(labels.size()) - 1}}));
}

// The finder on a made-up list, against who each label really is: a smaller
// list than the benchmark's and a lower bar, so that a change that spoils the
// finder fails here.
TEST(DuplicateFinder, FindsTheCopiesOfAGeneratedList) {
  for (uint32_t seed : {1u, 2u}) {
    testing::GeneratedList list = testing::generatePeople(3000, seed);
    std::vector<std::vector<int>> groups = groupsOf(list.labels);
    testing::PairQuality q = testing::pairQuality(groups, list.personOf);
    // Guards the two ratios below: a list with few true pairs would make them say little.
    EXPECT_GT(q.truePairs, 300) << "seed " << seed;
    EXPECT_GE(q.precision(), 0.97) << "seed " << seed;
    EXPECT_GE(q.recall(), 0.93) << "seed " << seed;
  }
}

TEST(PeopleGenerator, IsSeededAndKeepsWhoIsWho) {
  testing::GeneratedList a = testing::generatePeople(500, 9), b = testing::generatePeople(500, 9);
  ASSERT_EQ(a.labels.size(), 500u);
  EXPECT_EQ(a.labels, b.labels);
  EXPECT_EQ(a.personOf, b.personOf);
  EXPECT_NE(testing::generatePeople(500, 10).labels, a.labels);
  // Copies differ from their original.
  const LabelRecord original = addressLabel(jon());
  for (uint32_t seed = 0; seed < 20; ++seed) {
    EXPECT_NE(testing::corruptedCopy(original, 1, seed), original) << seed;
  }
  // Worked by hand: persons 7, 7, 8, 8, 8 hold 1 + 3 true pairs, the groups claim 3 + 1 pairs, and
  // only 0 with 1 and 3 with 4 are right, as label 2 was put with the wrong person.
  testing::PairQuality q = testing::pairQuality({{0, 1, 2}, {3, 4}}, {7, 7, 8, 8, 8});
  EXPECT_EQ(q.truePairs, 1 + 3);
  EXPECT_EQ(q.foundPairs, 3 + 1);
  EXPECT_EQ(q.rightPairs, 1 + 1);
}

}  // namespace
}  // namespace maildeck
