#include "exchange/label_convert.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "data/label_rules.h"

namespace maildeck {

namespace {

using L = LabelRecord;

// The text without the blanks that end it.
std::string_view withoutTrailingSpaces(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return text.substr(0, end);
}

// The field as UTF-8, without the blanks that end it.
std::string text(const LabelRecord& label, FieldSpec field);

// Code page 437 bytes into the field, blank-padded or cut to it. A cut is
// told as a change from `given`, what the file had.
void put(LabelRecord& label, FieldSpec field, const char* name, std::string_view bytes,
         std::string_view given, ConvertStats& stats) {
  size_t width = static_cast<size_t>(field.width);
  size_t n = std::min(bytes.size(), width);
  uint8_t* at = label.bytes.data() + field.offset;
  std::memcpy(at, bytes.data(), n);
  std::memset(at + n, ' ', width - n);
  // Blanks past the field's end are no loss.
  if (bytes.size() > width && withoutTrailingSpaces(bytes).size() > width) {
    ++stats.cut;
    stats.changes.push_back({name, std::string(given), text(label, field), true});
  }
}

std::string cp437(std::string_view utf8, ConvertStats& stats) {
  // Printable ASCII is its own code page 437 form.
  if (isPrintableAscii(utf8)) return std::string(utf8);
  return toCp437(utf8, stats.text);
}

void store(LabelRecord& label, FieldSpec field, const char* name, std::string_view utf8,
           ConvertStats& stats) {
  put(label, field, name, cp437(utf8, stats), utf8, stats);
}

void rewritten(const LabelRecord& label, FieldSpec field, const char* name, std::string_view given,
               ConvertStats& stats) {
  ++stats.rewritten;
  stats.changes.push_back({name, std::string(given), text(label, field), false});
}

// Every digit of a number stays while the digits alone fit.
void storePhone(LabelRecord& label, FieldSpec field, const char* name, std::string_view utf8,
                ConvertStats& stats) {
  std::string bytes = cp437(utf8, stats);
  FittedPhone fitted = fittedPhone(bytes, static_cast<size_t>(field.width));
  put(label, field, name, fitted.text, utf8, stats);
  if (fitted.text == bytes || fitted.text.size() > static_cast<size_t>(field.width)) return;
  if (fitted.whole) {
    rewritten(label, field, name, utf8, stats);
  } else {
    // The extension was left out to fit.
    ++stats.cut;
    stats.changes.push_back({name, std::string(utf8), text(label, field), true});
  }
}

void storeDate(LabelRecord& label, FieldSpec field, const char* name, std::string_view utf8,
               bool toRead, DateOrder order, ConvertStats& stats) {
  std::string bytes = cp437(utf8, stats);
  // Text the field had in MAILDECK (its export wrote it) comes back as it was.
  if (!toRead && withoutTrailingSpaces(bytes).size() <= static_cast<size_t>(field.width)) {
    put(label, field, name, bytes, utf8, stats);
    return;
  }
  StoredDate date = readDate(utf8, order);
  if (date.kind == StoredDate::Kind::Text) {
    DateOrder other = order == DateOrder::MonthFirst ? DateOrder::DayFirst : DateOrder::MonthFirst;
    if (readDate(utf8, other).kind != StoredDate::Kind::Text) ++stats.otherOrder;
    put(label, field, name, bytes, utf8, stats);
    return;
  }
  put(label, field, name, date.text, utf8, stats);
  if (!date.iso) rewritten(label, field, name, utf8, stats);
}

// The field as UTF-8, without the blanks that end it.
std::string text(const LabelRecord& label, FieldSpec field) {
  std::string_view bytes(reinterpret_cast<const char*>(label.bytes.data()) + field.offset,
                         static_cast<size_t>(field.width));
  // A never-written byte is a blank, so it goes with the trailing blanks.
  while (!bytes.empty() && (bytes.back() == ' ' || bytes.back() == '\0')) bytes.remove_suffix(1);
  return fromCp437(bytes);
}

}  // namespace

LabelRecord toLabel(const Contact& c, CategoryMap& categories, ConvertStats& stats,
                    DateOrder order) {
  static constexpr const char* kLineNames[] = {"Line 1", "Line 2", "Line 3", "Line 4", "Line 5"};
  LabelRecord label;
  if (c.kind == Contact::Kind::FreeStyle) {
    for (int i = 0; i < 5; ++i) store(label, L::textLine(i + 1), kLineNames[i], c.lines[i], stats);
    store(label, L::kTitle, "Label Title", c.title, stats);
    label.set(L::kLabelKind, "L");
  } else {
    store(label, L::kFirstName, "First Name", c.firstName, stats);
    // An initial is the first letter of what was given (a middle name, say);
    // more than that letter and a full stop after it is a cut.
    std::string initial = cp437(c.initial, stats);
    label.set(L::kInitial, std::string_view(initial).substr(0, 1));
    std::string_view given = withoutTrailingSpaces(initial);
    if (given.size() > 1 && !(given.size() == 2 && given[1] == '.')) {
      ++stats.cut;
      stats.changes.push_back({"Initial", c.initial, text(label, L::kInitial), true});
    }
    store(label, L::kLastName, "Last Name", c.lastName, stats);
    store(label, L::kCompany, "Company", c.company, stats);
    store(label, L::kAddress1, "Address 1", c.address1, stats);
    store(label, L::kAddress2, "Address 2", c.address2, stats);
    store(label, L::kCity, "City", c.city, stats);
    // The state is upper-cased (ASCII letters only) in its code page 437
    // form, so a letter stored in a plain form is upper-cased too.
    std::string state = cp437(c.state, stats);
    for (char& ch : state) {
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
    put(label, L::kState, "State", state, c.state, stats);
    store(label, L::kZipCode, "Zip Code", c.zipCode, stats);
    if (c.title.empty()) {
      label.set(L::kTitle, newAddressTitle(label));
    } else {
      store(label, L::kTitle, "Label Title", c.title, stats);
    }
    label.set(L::kLabelKind, "A");
  }
  label.set(L::kDeleteMark, " ");
  storePhone(label, L::kPhone1, "Phone 1", c.phone1, stats);
  storePhone(label, L::kPhone2, "Phone 2", c.phone2, stats);
  storeDate(label, L::kDate1, "Date 1", c.date1, c.dateToRead[0], order, stats);
  storeDate(label, L::kDate2, "Date 2", c.date2, c.dateToRead[1], order, stats);
  store(label, L::kAssociate, "Associate", c.associate, stats);
  store(label, L::kComment1, "Comment 1", c.comment1, stats);
  store(label, L::kComment2, "Comment 2", c.comment2, stats);
  label.set(L::kCategoryFlags, storedFlags(categories.flagsFor(c.categories, c.categoryNumbers)));
  return label;
}

Contact fromLabel(const LabelRecord& label, const std::vector<std::string>& categoryNames) {
  Contact c;
  bool address = label.labelKind() == L::kAddressKind;
  c.kind = address ? Contact::Kind::Address : Contact::Kind::FreeStyle;
  c.title = text(label, L::kTitle);
  if (address) {
    c.firstName = text(label, L::kFirstName);
    c.initial = text(label, L::kInitial);
    c.lastName = text(label, L::kLastName);
    c.company = text(label, L::kCompany);
    c.address1 = text(label, L::kAddress1);
    c.address2 = text(label, L::kAddress2);
    c.city = text(label, L::kCity);
    c.state = text(label, L::kState);
    c.zipCode = text(label, L::kZipCode);
  } else {
    for (int i = 0; i < 5; ++i) c.lines[i] = text(label, L::textLine(i + 1));
  }
  c.phone1 = text(label, L::kPhone1);
  c.phone2 = text(label, L::kPhone2);
  c.date1 = text(label, L::kDate1);
  c.date2 = text(label, L::kDate2);
  c.associate = text(label, L::kAssociate);
  c.comment1 = text(label, L::kComment1);
  c.comment2 = text(label, L::kComment2);
  const uint8_t* flags = label.bytes.data() + L::kCategoryFlags.offset;
  for (int k = 1; k <= HeaderRecord::kCategories; ++k) {
    if (flags[k - 1] != 'T') continue;
    c.categories.push_back(categoryNames[k - 1]);
    c.categoryNumbers.push_back(k);
  }
  return c;
}

std::vector<std::string> categoryNamesOf(const CategoryMap& categories) {
  std::vector<std::string> names;
  for (int k = 1; k <= HeaderRecord::kCategories; ++k) {
    std::string name = fromCp437(categories.name(k));
    names.push_back(name.empty() ? "Category " + std::to_string(k) : name);
  }
  return names;
}

Contact fromLabel(const LabelRecord& label, const CategoryMap& categories) {
  return fromLabel(label, categoryNamesOf(categories));
}

}  // namespace maildeck
