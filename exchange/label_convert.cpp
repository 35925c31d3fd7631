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

// Code page 437 bytes into the field, blank-padded or cut to it.
void put(LabelRecord& label, FieldSpec field, std::string_view bytes, ConvertStats& stats) {
  size_t width = static_cast<size_t>(field.width);
  size_t n = std::min(bytes.size(), width);
  uint8_t* at = label.bytes.data() + field.offset;
  std::memcpy(at, bytes.data(), n);
  std::memset(at + n, ' ', width - n);
  // Blanks past the field's end are no loss.
  if (bytes.size() > width && withoutTrailingSpaces(bytes).size() > width) ++stats.cut;
}

void store(LabelRecord& label, FieldSpec field, std::string_view utf8, ConvertStats& stats) {
  // Printable ASCII is its own code page 437 form.
  if (isPrintableAscii(utf8)) {
    put(label, field, utf8, stats);
  } else {
    put(label, field, toCp437(utf8, stats.text), stats);
  }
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

LabelRecord toLabel(const Contact& c, CategoryMap& categories, ConvertStats& stats) {
  LabelRecord label;
  if (c.kind == Contact::Kind::FreeStyle) {
    for (int i = 0; i < 5; ++i) store(label, L::textLine(i + 1), c.lines[i], stats);
    store(label, L::kTitle, c.title, stats);
    label.set(L::kLabelKind, "L");
  } else {
    store(label, L::kFirstName, c.firstName, stats);
    // An initial is the first letter of what was given (a middle name, say).
    std::string initial = toCp437(c.initial, stats.text);
    label.set(L::kInitial, std::string_view(initial).substr(0, 1));
    store(label, L::kLastName, c.lastName, stats);
    store(label, L::kCompany, c.company, stats);
    store(label, L::kAddress1, c.address1, stats);
    store(label, L::kAddress2, c.address2, stats);
    store(label, L::kCity, c.city, stats);
    // The state is upper-cased (ASCII letters only) after the change to code
    // page 437, so a letter stored in a plain form is upper-cased too.
    store(label, L::kState, c.state, stats);
    for (int i = 0; i < L::kState.width; ++i) {
      uint8_t& b = label.bytes[static_cast<size_t>(L::kState.offset + i)];
      if (b >= 'a' && b <= 'z') b = static_cast<uint8_t>(b - 'a' + 'A');
    }
    store(label, L::kZipCode, c.zipCode, stats);
    if (c.title.empty()) {
      label.set(L::kTitle, newAddressTitle(label));
    } else {
      store(label, L::kTitle, c.title, stats);
    }
    label.set(L::kLabelKind, "A");
  }
  label.set(L::kDeleteMark, " ");
  store(label, L::kPhone1, c.phone1, stats);
  store(label, L::kPhone2, c.phone2, stats);
  store(label, L::kDate1, c.date1, stats);
  store(label, L::kDate2, c.date2, stats);
  store(label, L::kAssociate, c.associate, stats);
  store(label, L::kComment1, c.comment1, stats);
  store(label, L::kComment2, c.comment2, stats);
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
