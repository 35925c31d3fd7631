/*
 * Makes up mailing lists with known duplicates and scores how well a grouping finds them.
 * generatePeople draws persons from the word tables, turns each into a label, adds copies damaged
 * by corruptedCopy for some, and shuffles the result. Its personOf runs beside the labels and
 * tells which person each belongs to; pairQuality compares groups of labels against it. The draws
 * come from generators seeded by the caller, so the order of the draws is part of the result: one
 * more or one fewer changes what follows it for the same seed.
 */
#include "testing/people_generator.h"

#include <algorithm>
#include <map>
#include <random>
#include <string_view>

#include "data/label_rules.h"
#include "dedupe/similarity.h"

namespace maildeck::testing {

namespace {

using L = LabelRecord;

// Code page 437 bytes of the accented letters used below.
#define E_ACUTE "\x82"
// These are string literals so that they join the text around them. The break after each also ends
// the hex escape: written in one piece, the e after the accent in Renée would be read as another
// hex digit.
#define A_ACUTE "\xA0"
#define I_ACUTE "\xA1"
#define O_ACUTE "\xA2"
#define U_UML "\x81"
#define O_UML "\x94"
#define E_UML "\x89"
#define C_CED "\x87"
#define N_TILDE "\xA4"

// First names, the common ones several times over, as lists have them.
const std::vector<std::string> kFirstNames = {
    "James", "James", "John", "John", "John", "Robert", "Robert", "Michael", "Michael", "William",
    "David", "David", "Richard", "Joseph", "Thomas", "Charles", "Christopher", "Daniel", "Matthew",
    "Anthony", "Mark", "Donald", "Steven", "Paul", "Andrew", "Joshua", "Kenneth", "Kevin", "Brian",
    "George", "Timothy", "Ronald", "Edward", "Jason", "Jeffrey", "Ryan", "Jacob", "Gary", "Nicholas",
    "Eric", "Jonathan", "Stephen", "Larry", "Justin", "Scott", "Brandon", "Benjamin", "Samuel",
    "Gregory", "Frank", "Alexander", "Raymond", "Patrick", "Jack", "Dennis", "Jerry", "Tyler",
    "Aaron", "Jos" E_ACUTE, "Adam", "Henry", "Nathan", "Douglas", "Zachary", "Peter", "Kyle",
    "Walter", "Ethan", "Jeremy", "Harold", "Keith", "Christian", "Roger", "Noah", "Gerald", "Carl",
    "Terry", "Sean", "Austin", "Arthur", "Lawrence", "Jesse", "Dylan", "Bryan", "Joe", "Jordan",
    "Mary", "Mary", "Patricia", "Patricia", "Jennifer", "Jennifer", "Linda", "Elizabeth", "Barbara",
    "Susan", "Jessica", "Sarah", "Karen", "Lisa", "Nancy", "Betty", "Margaret", "Sandra", "Ashley",
    "Kimberly", "Emily", "Donna", "Michelle", "Carol", "Amanda", "Dorothy", "Melissa", "Deborah",
    "Stephanie", "Rebecca", "Sharon", "Laura", "Cynthia", "Kathleen", "Amy", "Angela", "Shirley",
    "Anna", "Brenda", "Pamela", "Emma", "Nicole", "Helen", "Samantha", "Katherine", "Christine",
    "Debra", "Rachel", "Carolyn", "Janet", "Catherine", "Maria", "Heather", "Diane", "Ruth", "Julie",
    "Olivia", "Joyce", "Virginia", "Victoria", "Kelly", "Lauren", "Christina", "Joan", "Evelyn",
    "Ren" E_ACUTE "e", "Zo" E_UML, "Chlo" E_ACUTE, "Siobh" A_ACUTE "n", "Fran" C_CED "ois",
    "J" U_UML "rgen", "In" E_ACUTE "s", "Bj" O_UML "rn", "Sof" I_ACUTE "a", "Ramon", "Mei", "Kenji",
    "Priya", "Ahmed", "Fatima", "Olga", "Ingrid", "Declan", "Aoife", "Lucia", "Marco", "Yusuf",
};

// anyOf picks each entry with the same chance, so repeats act as weights: Smith, listed four
// times, comes up four times as often as Harris.
const std::vector<std::string> kLastNames = {
    "Smith", "Smith", "Smith", "Smith", "Johnson", "Johnson", "Johnson", "Williams", "Williams",
    "Brown", "Brown", "Jones", "Jones", "Garc" I_ACUTE "a", "Miller", "Miller", "Davis", "Davis",
    "Rodr" I_ACUTE "guez", "Mart" I_ACUTE "nez", "Hernandez", "Lopez", "Gonzalez", "Wilson",
    "Anderson", "Thomas", "Taylor", "Moore", "Jackson", "Martin", "Lee", "Lee", "Perez", "Thompson",
    "White", "Harris", "Sanchez", "Clark", "Ramirez", "Lewis", "Robinson", "Walker", "Young",
    "Allen", "King", "Wright", "Scott", "Torres", "Nguyen", "Hill", "Flores", "Green", "Adams",
    "Nelson", "Baker", "Hall", "Rivera", "Campbell", "Mitchell", "Carter", "Roberts", "Phillips",
    "Evans", "Turner", "Parker", "Collins", "Edwards", "Stewart", "Morris", "Murphy", "Cook",
    "Rogers", "Morgan", "Peterson", "Cooper", "Reed", "Bailey", "Bell", "Gomez", "Kelly", "Howard",
    "Ward", "Cox", "Diaz", "Richardson", "Wood", "Watson", "Brooks", "Bennett", "Gray", "James",
    "Reyes", "Cruz", "Hughes", "Price", "Myers", "Long", "Foster", "Sanders", "Ross", "Morales",
    "Powell", "Sullivan", "Russell", "Ortiz", "Jenkins", "Gutierrez", "Perry", "Butler", "Barnes",
    "Fisher", "Henderson", "Coleman", "Simmons", "Patterson", "Jordan", "Reynolds", "Hamilton",
    "Graham", "Kim", "Gonzales", "Alexander", "Ramos", "Wallace", "Griffin", "West", "Cole",
    "Hayes", "Chavez", "Gibson", "Bryant", "Ellis", "Stevens", "Murray", "Ford", "Marshall", "Owens",
    "McDonald", "Harrison", "Ruiz", "Kennedy", "Wells", "Alvarez", "Woods", "Mendoza", "Castillo",
    "O'Brien", "O'Connor", "M" U_UML "ller", "Schr" O_UML "der", "Nakamura", "Novak", "Kowalski",
    "Van der Berg", "Smith-Jones", "Dubois", "Fitzgerald", "MacLeod", "Petrov", "Haddad", "Okafor",
    "Kaur", "Singh", "Chen", "Wang", "Lindqvist", "Ferreira", "Rossi", "Byrne", "Doyle", "Quinn",
};

const std::vector<std::string> kStreets = {
    "Oak", "Maple", "Cedar", "Pine", "Elm", "Washington", "Lake", "Hill", "Main", "Park", "Walnut",
    "Chestnut", "Spruce", "Willow", "Birch", "Jefferson", "Lincoln", "Madison", "Franklin",
    "Highland", "Ridge", "Sunset", "Meadow", "River", "Church", "Mill", "Spring", "Center",
    "Forest", "Valley", "Prospect", "Union", "Market", "Broad", "Water", "Summit", "Grove",
    "Orchard", "Cherry", "Magnolia", "Dogwood", "Hickory", "Laurel", "Poplar", "Sycamore",
    "Jackson", "Adams", "Monroe", "Harrison", "Cleveland", "Fairview", "Woodland", "Lakeview",
    "Riverside", "Hillcrest", "Greenwood", "Brookside", "Kingston", "Wellington", "Clinton",
};

// Street types and the other words of an address, long and short.
struct Word {
  const char* longForm;
  const char* shortForm;
};
const std::vector<Word> kStreetTypes = {
    {"Street", "St"}, {"Street", "St"}, {"Avenue", "Ave"}, {"Avenue", "Ave"}, {"Road", "Rd"},
    {"Lane", "Ln"},   {"Drive", "Dr"},  {"Court", "Ct"},   {"Boulevard", "Blvd"},
    {"Place", "Pl"},  {"Terrace", "Ter"}, {"Parkway", "Pkwy"}, {"Circle", "Cir"},
};
const std::vector<Word> kDirections = {{"North", "N"}, {"South", "S"}, {"East", "E"}, {"West", "W"}};
const std::vector<Word> kUnits = {{"Apartment", "Apt"}, {"Suite", "Ste"}, {"Floor", "Fl"}};

// City, state and ZIP codes are kept together so that a drawn address agrees with itself.
// Springfield and Portland are each listed in two states, so a city name alone does not tell the
// place.
struct Town {
  const char* city;
  const char* state;
  std::vector<const char*> zips;
};
const std::vector<Town> kTowns = {
    {"Springfield", "IL", {"62701", "62702", "62703", "62704"}},
    {"Springfield", "MA", {"01101", "01103", "01104"}},
    {"Portland", "OR", {"97201", "97202", "97205", "97209"}},
    {"Portland", "ME", {"04101", "04102", "04103"}},
    {"Austin", "TX", {"78701", "78702", "78703", "78704", "78705"}},
    {"Madison", "WI", {"53703", "53704", "53705"}},
    {"Columbus", "OH", {"43201", "43202", "43206", "43215"}},
    {"Albany", "NY", {"12203", "12206", "12208"}},
    {"Boulder", "CO", {"80301", "80302", "80303", "80304"}},
    {"Asheville", "NC", {"28801", "28803", "28804", "28806"}},
    {"Savannah", "GA", {"31401", "31404", "31405"}},
    {"Tucson", "AZ", {"85701", "85705", "85711", "85719"}},
    {"Burlington", "VT", {"05401", "05408"}},
    {"Ann Arbor", "MI", {"48103", "48104", "48105"}},
    {"Santa Fe", "NM", {"87501", "87505", "87507"}},
    {"Boise", "ID", {"83702", "83704", "83706"}},
    {"Lexington", "KY", {"40502", "40503", "40508"}},
    {"Fort Collins", "CO", {"80521", "80524", "80525"}},
    {"St. Louis", "MO", {"63101", "63104", "63108", "63110"}},
    {"San Jose", "CA", {"95110", "95112", "95125", "95126"}},
    {"Sacramento", "CA", {"95814", "95816", "95818"}},
    {"Eugene", "OR", {"97401", "97403", "97405"}},
    {"Duluth", "MN", {"55802", "55803", "55805"}},
    {"Richmond", "VA", {"23219", "23220", "23221", "23223"}},
    {"Charleston", "SC", {"29401", "29403", "29407"}},
    {"Des Moines", "IA", {"50309", "50310", "50312"}},
    {"Knoxville", "TN", {"37902", "37909", "37916", "37917"}},
    {"Providence", "RI", {"02903", "02906", "02908"}},
    {"New Haven", "CT", {"06510", "06511", "06513"}},
    {"Spokane", "WA", {"99201", "99203", "99205"}},
    {"Mount Vernon", "WA", {"98273", "98274"}},
    {"Fairbanks", "AK", {"99701", "99709"}},
};

const std::vector<std::string> kCompanies = {
    "Acme Supply Co.", "Riverside Dental", "Blue Heron Books", "Summit Engineering",
    "Oak & Ivy Florists", "Northwind Traders", "Greenfield Farms", "Harbor View Realty",
    "Pinecrest Insurance", "Main Street Bakery", "Lakeside Veterinary", "Keystone Legal Group",
};

// A number from 0 to n - 1; n must not be 0.
size_t pick(std::mt19937& rng, size_t n) { return static_cast<size_t>(rng() % n); }
// Takes one draw whatever the percentage: 70 is true for remainders 0 to 69.
bool chance(std::mt19937& rng, int percent) { return static_cast<int>(rng() % 100) < percent; }
// The list must not be empty. The result refers into the list, so it lasts only as long as the
// list does.
template <typename T>
const T& anyOf(std::mt19937& rng, const std::vector<T>& list) {
  return list[pick(rng, list.size())];
}

// A person as plain text, before labelOf fits it into a record. The initial, company, second
// address line and phone are often empty.
struct Person {
  std::string first, initial, last, company, address1, address2, city, state, zip, phone, flags;
};

std::string streetLine(std::mt19937& rng, std::string& house) {
  // Seven house numbers in ten are drawn from 1 to 999, the others from 1 to 19999.
  house = std::to_string(1 + pick(rng, chance(rng, 70) ? 999 : 19999));
  if (chance(rng, 4)) house += static_cast<char>('A' + pick(rng, 4));
  std::string line = house + " ";
  if (chance(rng, 20)) {
    const Word& d = anyOf(rng, kDirections);
    // The direction and the street type each choose their long or short form by themselves, so a
    // line such as "12 N Oak Street" can come up.
    line += chance(rng, 50) ? d.longForm : d.shortForm;
    line += ' ';
  }
  line += anyOf(rng, kStreets);
  const Word& t = anyOf(rng, kStreetTypes);
  line += ' ';
  line += chance(rng, 50) ? t.longForm : t.shortForm;
  return line;
}

Person newPerson(std::mt19937& rng) {
  Person p;
  p.first = anyOf(rng, kFirstNames);
  if (chance(rng, 30)) p.initial = std::string(1, static_cast<char>('A' + pick(rng, 26)));
  p.last = anyOf(rng, kLastNames);
  if (chance(rng, 10)) p.company = anyOf(rng, kCompanies);
  std::string house;
  p.address1 = streetLine(rng, house);
  if (chance(rng, 15)) {
    const Word& u = anyOf(rng, kUnits);
    p.address2 = std::string(chance(rng, 50) ? u.longForm : u.shortForm) + " " +
                 std::to_string(1 + pick(rng, 40)) + (chance(rng, 30) ? "B" : "");
  }
  const Town& town = anyOf(rng, kTowns);
  p.city = town.city;
  p.state = town.state;
  p.zip = town.zips[pick(rng, town.zips.size())];
  // The four digits run from 1000 to 9999, so they need no leading zeros.
  if (chance(rng, 10)) p.zip += "-" + std::to_string(1000 + pick(rng, 9000));
  if (chance(rng, 60)) {
    p.phone = std::to_string(200 + pick(rng, 800)) + "-555-" + std::to_string(1000 + pick(rng, 9000));
  }
  const char* const kFlags[] = {"", "T", "FT", "TFT", "FFT", "TT"};
  p.flags = kFlags[pick(rng, 6)];
  return p;
}

LabelRecord labelOf(const Person& p) {
  LabelRecord r;
  r.set(L::kLabelKind, "A");
  r.set(L::kDeleteMark, " ");
  r.set(L::kFirstName, p.first);
  r.set(L::kInitial, p.initial);
  r.set(L::kLastName, p.last);
  r.set(L::kCompany, p.company);
  r.set(L::kAddress1, p.address1);
  r.set(L::kAddress2, p.address2);
  r.set(L::kCity, p.city);
  r.set(L::kState, p.state);
  r.set(L::kZipCode, p.zip);
  r.set(L::kPhone1, p.phone);
  // Fields the generator has no data for are set to blank, so the label does not depend on what a
  // new record holds.
  for (FieldSpec f : {L::kPhone2, L::kDate1, L::kDate2, L::kAssociate, L::kComment1, L::kComment2}) r.set(f, "");
  r.set(L::kCategoryFlags, storedFlags(p.flags));
  // The title is worked out from the record, so it comes after the fields are set.
  r.set(L::kTitle, newAddressTitle(r));
  return r;
}

// ---- The errors a copy may carry ----

const char kKeyboardRows[][11] = {"qwertyuiop", "asdfghjkl;", "zxcvbnm,./"};

// A key beside the one for c on the keyboard (the same case).
char neighbourKey(std::mt19937& rng, char c) {
  // The rows hold small letters, so a capital is looked up as a small one and turned back at the
  // end: Q gives W.
  const bool upper = c >= 'A' && c <= 'Z';
  const char lower = upper ? static_cast<char>(c - 'A' + 'a') : c;
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 10; ++col) {
      if (kKeyboardRows[row][col] != lower) continue;
      // The ends of a row have one neighbour; elsewhere a coin decides between left and right.
      const int to = col == 0 ? 1 : col == 9 ? 8 : col + (chance(rng, 50) ? 1 : -1);
      char k = kKeyboardRows[row][to];
      // A neighbour that is a punctuation key is given up for the key on the left: l may draw the
      // semicolon and then gives k, and m may draw the comma and then gives n.
      if (k < 'a' || k > 'z') k = kKeyboardRows[row][col == 0 ? 1 : col - 1];
      return upper ? static_cast<char>(k - 'a' + 'A') : k;
    }
  }
  // A character on none of the rows, such as a digit or an accented byte, comes back as it is.
  return c;
}

// Knows the plain letters only. Accented code page bytes do not count, so typing errors neither
// drop, double nor swap them.
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A letter dropped, doubled, swapped with the next or mistyped, past the
// first letter (which is seldom wrong).
std::string typingError(std::mt19937& rng, std::string s) {
  std::vector<size_t> letters;
  for (size_t i = 1; i < s.size(); ++i) {
    if (isLetter(s[i])) letters.push_back(i);
  }
  // A text with no letter past its first character, such as an empty one or a bare number, is
  // returned unchanged.
  if (letters.empty()) return s;
  const size_t at = letters[pick(rng, letters.size())];
  switch (pick(rng, 4)) {
    case 0:
      // A letter is dropped only when more than two follow the first character: Lee has two and
      // stays whole, Mark has three and may become Mrk.
      if (letters.size() > 2) s.erase(at, 1);
      break;
    case 1: s.insert(at, 1, s[at]); break;
    case 2:
      // The swap needs a letter right behind, so the end of a word stays as it is. Swapping two
      // equal letters changes nothing either.
      if (at + 1 < s.size() && isLetter(s[at + 1])) std::swap(s[at], s[at + 1]);
      break;
    default: s[at] = neighbourKey(rng, s[at]); break;
  }
  return s;
}

// Letters a reader (or a scanner) takes for others.
std::string misread(std::mt19937& rng, std::string s) {
  static const std::vector<std::pair<std::string, std::string>> kLookAlike = {
      {"m", "rn"}, {"rn", "m"}, {"d", "cl"}, {"h", "b"}, {"e", "c"}, {"u", "v"},
      {"n", "h"},  {"l", "i"},  {"a", "o"},  {"o", "a"}, {"i", "l"}, {"g", "q"},
  };
  // The pairs are drawn with repeats, so eight tries may miss one that would fit; the text then
  // gets a typing error instead.
  for (size_t tries = 0; tries < 8; ++tries) {
    const auto& [from, to] = anyOf(rng, kLookAlike);
    // The search starts at the second character, which spares the first letter and finds nothing
    // in a text of one character or none. Hamilton with m read as rn becomes Harnilton.
    const size_t at = s.find(from, 1);
    if (at == std::string::npos) continue;
    return s.replace(at, from.size(), to);
  }
  return typingError(rng, s);
}

// Spelt as it sounds.
std::string soundsLike(std::mt19937& rng, std::string s) {
  static const std::vector<std::pair<std::string, std::string>> kSounds = {
      {"ph", "f"}, {"y", "i"},   {"i", "y"},   {"ck", "k"}, {"ee", "ea"}, {"ou", "ow"},
      {"sch", "sh"}, {"z", "s"}, {"s", "z"},   {"ll", "l"}, {"tt", "t"},  {"ie", "y"},
      {"ey", "y"}, {"er", "or"}, {"son", "sen"}, {"c", "k"}, {"th", "t"}, {"ai", "ay"},
  };
  // Shuffled indexes try each sound once, so unlike misread this falls back to a typing error only
  // when no sound occurs past the first letter. The patterns are in small letters: Stephen can
  // become Stefen, while a name already in capitals matches none.
  std::vector<size_t> order(kSounds.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), rng);
  for (size_t i : order) {
    const auto& [from, to] = kSounds[i];
    const size_t at = s.find(from, 1);
    if (at != std::string::npos) return s.replace(at, from.size(), to);
  }
  return typingError(rng, s);
}

// Long street words for short ones or the other way round.
std::string abbreviated(std::mt19937& rng, const std::string& s) {
  // A copy of the tables, since it gets shuffled: in a line with several such words, the order
  // decides which one is changed.
  std::vector<Word> words = kStreetTypes;
  words.insert(words.end(), kDirections.begin(), kDirections.end());
  words.insert(words.end(), kUnits.begin(), kUnits.end());
  std::shuffle(words.begin(), words.end(), rng);
  for (const Word& w : words) {
    // Tries the long form first and then the short one, so whichever of the two the line holds is
    // turned into the other.
    for (auto [from, to] : {std::pair(w.longForm, w.shortForm), std::pair(w.shortForm, w.longForm)}) {
      const std::string f = from;
      // Goes on after a match inside a longer word: in "9 Sunset S" the first S belongs to Sunset,
      // and the second becomes South.
      for (size_t at = s.find(f); at != std::string::npos; at = s.find(f, at + 1)) {
        const size_t end = at + f.size();
        // Only a whole word counts, between blanks or the ends of the text. A word with a dot
        // behind it, or in other capitals, is therefore left alone.
        if ((at == 0 || s[at - 1] == ' ') && (end == s.size() || s[end] == ' ')) {
          // New words of up to four letters get a dot three times in ten, as in "St."; this
          // includes long forms such as Road.
          return s.substr(0, at) + to + (chance(rng, 30) && std::string(to).size() < 5 ? "." : "") +
                 s.substr(end);
        }
      }
    }
  }
  return s;
}

// Turns the whole text to capitals six times in ten, otherwise to small letters. Accented bytes
// keep their form, so José in capitals ends in a small é.
std::string caseChanged(std::mt19937& rng, std::string s) {
  const bool upper = chance(rng, 60);
  for (char& c : s) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// An accent put on or taken off.
std::string accentChanged(std::mt19937& rng, std::string s) {
  static const std::vector<std::pair<char, char>> kAccents = {
      {'e', '\x82'}, {'a', '\xA0'}, {'i', '\xA1'}, {'o', '\xA2'}, {'u', '\x81'},
      {'o', '\x94'}, {'e', '\x89'}, {'c', '\x87'}, {'n', '\xA4'}, {'u', '\xA3'},
  };
  // An accent already there goes first: the first one found is taken off and the work is done.
  // Accents are put on only in a text that has none.
  for (char& c : s) {
    for (const auto& [plain, accented] : kAccents) {
      if (c == accented) {
        c = plain;
        return s;
      }
    }
  }
  std::vector<size_t> vowels;
  for (size_t i = 1; i < s.size(); ++i) {
    // A letter is listed once for each accent it can take, which weights the draw: in Jones the o
    // and the e have two entries each and the n has one, so the o is picked two times in five. The
    // list also holds c and n.
    for (const auto& [plain, accented] : kAccents) {
      if (s[i] == plain) vowels.push_back(i);
    }
  }
  if (vowels.empty()) return s;
  const size_t at = vowels[pick(rng, vowels.size())];
  // Never empty here, because a position was listed only for a letter that has an accent in the
  // table.
  std::vector<char> options;
  for (const auto& [plain, accented] : kAccents) {
    if (plain == s[at]) options.push_back(accented);
  }
  s[at] = options[pick(rng, options.size())];
  return s;
}

std::string punctuationChanged(std::mt19937& rng, std::string s) {
  // The marks are looked for in this order, and only the first occurrence of the first kind found
  // is changed: "O'Brien-Smith" keeps its hyphen.
  for (char mark : {'\'', '-', '.', ','}) {
    const size_t at = s.find(mark);
    if (at != std::string::npos) {
      // O'Brien as OBrien or O Brien, Smith-Jones as Smith Jones.
      if (chance(rng, 50)) return s.erase(at, 1);
      s[at] = ' ';
      return s;
    }
  }
  // With no mark to remove, one is added before the first blank, as in "12, Oak St", or as a dot
  // at the end of a single word.
  const size_t space = s.find(' ');
  if (space != std::string::npos) {
    s.insert(space, chance(rng, 50) ? "," : ".");
    return s;
  }
  return s + ".";
}

// Cuts the blanks at the end, so that the error functions pick places in the text itself and a
// blank field counts as empty.
std::string get(const LabelRecord& r, FieldSpec f) { return rtrim(r.get(f)); }

}  // namespace

// Each change works on the result of the one before, so several may hit the same field. A change
// can also leave the text as it was, for instance when it empties an empty field, so changes is
// the most that can differ and a copy may equal its label.
LabelRecord corruptedCopy(const LabelRecord& label, int changes, uint32_t seed) {
  // A generator of its own makes the copy depend on the arguments alone. The caller's generator
  // does not move, however many draws the errors take.
  std::mt19937 rng(seed);
  LabelRecord r = label;
  for (int c = 0; c < changes; ++c) {
    // A name, the street or the city takes most of the errors of its kind.
    const FieldSpec names[] = {L::kFirstName, L::kLastName};
    // The last name stands here twice and so takes two in five of these errors.
    const FieldSpec texts[] = {L::kFirstName, L::kLastName, L::kLastName, L::kAddress1, L::kCity};
    const FieldSpec anyText = texts[pick(rng, 5)];
    const FieldSpec name = names[pick(rng, 2)];
    // Typing errors have two of the ten numbers; each other kind has one.
    switch (pick(rng, 10)) {
      case 0:
      case 1: r.set(anyText, typingError(rng, get(r, anyText))); break;
      case 2: r.set(anyText, misread(rng, get(r, anyText))); break;
      case 3: r.set(name, soundsLike(rng, get(r, name))); break;
      case 4: {
        // The last name is not among the fields that can be emptied.
        const FieldSpec emptied[] = {L::kFirstName, L::kInitial, L::kCompany, L::kAddress2, L::kCity,
                                     L::kState,     L::kZipCode, L::kPhone1,  L::kAddress1};
        r.set(emptied[pick(rng, 9)], "");
        break;
      }
      case 5: {
        // Both names are read before either is set; otherwise one would overwrite the other and be
        // lost.
        const std::string first = get(r, L::kFirstName), last = get(r, L::kLastName);
        r.set(L::kFirstName, last);
        r.set(L::kLastName, first);
        break;
      }
      case 6: {
        const FieldSpec f = chance(rng, 80) ? L::kAddress1 : L::kAddress2;
        r.set(f, abbreviated(rng, get(r, f)));
        break;
      }
      case 7: r.set(anyText, caseChanged(rng, get(r, anyText))); break;
      case 8: r.set(name, accentChanged(rng, get(r, name))); break;
      default: {
        const FieldSpec punctuated[] = {L::kLastName, L::kAddress1, L::kCompany, L::kCity};
        const FieldSpec f = punctuated[pick(rng, 4)];
        // An empty field is passed over, since punctuationChanged would turn it into a lone dot.
        if (!get(r, f).empty()) r.set(f, punctuationChanged(rng, get(r, f)));
        break;
      }
    }
  }
  // The copied title still belongs to the undamaged fields, so it is made again from the changed
  // ones.
  r.set(L::kTitle, newAddressTitle(r));
  return r;
}

// The same seed repeats a list within one build, but another standard library may shuffle
// differently. labels must be zero or more.
GeneratedList generatePeople(int labels, uint32_t seed) {
  std::mt19937 rng(seed);
  GeneratedList list;
  // A person's place in this list is the number that personOf gives for the labels.
  std::vector<Person> people;
  // The first names of the people at each address, for families.
  std::map<std::string, std::vector<std::string>> firstNamesAt;
  // The bars keep the parts apart, so that text moved from one part to the next gives another key.
  // Someone in a family takes over all three parts and so shares the key of the home.
  auto addressOf = [](const Person& p) { return p.address1 + "|" + p.address2 + "|" + p.zip; };
  // The size is checked once a round, so the copies of the last person may run past it; the list
  // is cut to size below.
  while (static_cast<int>(list.labels.size()) < labels) {
    Person p = newPerson(rng);
    if (!people.empty() && chance(rng, 20)) {
      // One of a family, at the address of someone already on the list: the
      // same last name mostly, a first name plainly not one of theirs.
      const Person& home = people[pick(rng, people.size())];
      if (chance(rng, 85)) p.last = home.last;
      // The entry is there already, as everyone put in people is also noted in this map. home
      // refers into people and must not be used after the push_back below, which may move the
      // elements.
      const std::vector<std::string>& family = firstNamesAt[addressOf(home)];
      auto taken = [&](const std::string& first) {
        for (const std::string& f : family) {
          // Names at 0.8 or above count as the same, so Christina is not added beside Christine.
          // Two members of a family that look like one person would blur what personOf calls a
          // duplicate.
          if (jaroWinkler(foldedName(first), foldedName(f)) >= 0.8) return true;
        }
        return false;
      };
      for (int tries = 0; tries < 20 && taken(p.first); ++tries) p.first = anyOf(rng, kFirstNames);
      // After twenty failed draws the person is dropped before anything is stored, and the loop
      // starts over with a new one.
      if (taken(p.first)) continue;
      p.address1 = home.address1;
      p.address2 = home.address2;
      p.city = home.city;
      p.state = home.state;
      p.zip = home.zip;
    }
    firstNamesAt[addressOf(p)].push_back(p.first);
    const int person = static_cast<int>(people.size());
    people.push_back(p);
    const LabelRecord label = labelOf(p);
    list.labels.push_back(label);
    list.personOf.push_back(person);
    if (chance(rng, 14)) {
      // One to five copies, one to three errors each.
      const int weights[] = {50, 25, 12, 8, 5};
      int copies = 1;
      // The roll from 0 to 99 walks down the weights: 80 less 50 is 30, less 25 is 5, which is
      // below 12, so there are three copies. Half the rolls stop at one copy, and 95 to 99 give
      // five.
      for (int roll = static_cast<int>(pick(rng, 100)); roll >= weights[copies - 1] && copies < 5;) {
        roll -= weights[copies - 1];
        ++copies;
      }
      for (int c = 0; c < copies; ++c) {
        // Each copy starts from the clean label rather than from the copy before it, so the errors
        // do not pile up from copy to copy.
        list.labels.push_back(corruptedCopy(label, 1 + static_cast<int>(pick(rng, 3)), rng()));
        list.personOf.push_back(person);
      }
    }
  }
  // Both lists are cut alike, so each label keeps its person. The cut may take away copies of the
  // last person.
  list.labels.resize(static_cast<size_t>(labels));
  list.personOf.resize(static_cast<size_t>(labels));
  // Copies come to a list at any time, not right after their original.
  std::vector<size_t> order(list.labels.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // The indexes are shuffled rather than the lists, so that a label and its person move together.
  std::shuffle(order.begin(), order.end(), rng);
  GeneratedList shuffled;
  for (size_t i : order) {
    shuffled.labels.push_back(list.labels[i]);
    shuffled.personOf.push_back(list.personOf[i]);
  }
  return shuffled;
}

// Counts pairs of labels, n * (n - 1) / 2 for n labels. With personOf 0, 0, 0, 1 and one group of
// labels 0, 1 and 3, there are three true pairs, three found and one right. The groups hold
// indexes into personOf, and a label should stand in one group at most, or its pairs count more
// than once.
PairQuality pairQuality(const std::vector<std::vector<int>>& groups, const std::vector<int>& personOf) {
  PairQuality q;
  std::map<int, int64_t> labelsOf;
  for (int person : personOf) ++labelsOf[person];
  for (const auto& [person, n] : labelsOf) q.truePairs += n * (n - 1) / 2;
  for (const std::vector<int>& group : groups) {
    // Pairs grow with the square of the size, hence 64 bits: a group of 100,000 labels has about
    // five billion. Groups of one label or none add nothing.
    const int64_t n = static_cast<int64_t>(group.size());
    q.foundPairs += n * (n - 1) / 2;
    std::map<int, int64_t> inGroup;
    // A found pair is right when both labels belong to one person, so the group is split by person
    // and pairs are counted within each part.
    for (int label : group) ++inGroup[personOf[static_cast<size_t>(label)]];
    for (const auto& [person, k] : inGroup) q.rightPairs += k * (k - 1) / 2;
  }
  return q;
}

}  // namespace maildeck::testing
