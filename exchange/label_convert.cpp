#include "exchange/label_convert.h"

#include "entry/entry_common.h"

namespace maildeck {

namespace {

using L = LabelRecord;

void store(LabelRecord& label, FieldSpec field, const std::string& utf8, ConvertStats& stats) {
  std::string bytes = toCp437(utf8, stats.text);
  if (static_cast<int>(bytes.size()) > field.width) {
    // Blanks past the field's end are no loss.
    if (static_cast<int>(rtrim(bytes).size()) > field.width) ++stats.cut;
  }
  label.set(field, bytes);
}

std::string text(const LabelRecord& label, FieldSpec field) {
  const char* start = reinterpret_cast<const char*>(label.bytes.data()) + field.offset;
  // A never-written byte is a blank, so it goes with the trailing blanks.
  size_t length = static_cast<size_t>(field.width);
  while (length > 0 && (start[length - 1] == ' ' || start[length - 1] == '\0')) --length;
  std::string_view bytes(start, length);
  if (bytes.find('\0') == std::string_view::npos) return fromCp437(bytes);
  std::string copy(bytes);
  for (char& c : copy) {
    if (c == '\0') c = ' ';
  }
  return fromCp437(copy);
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
    label.set(L::kInitial, initial.substr(0, 1));
    store(label, L::kLastName, c.lastName, stats);
    store(label, L::kCompany, c.company, stats);
    store(label, L::kAddress1, c.address1, stats);
    store(label, L::kAddress2, c.address2, stats);
    store(label, L::kCity, c.city, stats);
    store(label, L::kState, upperCase(c.state), stats);
    label.set(L::kState, upperCase(label.get(L::kState)));
    store(label, L::kZipCode, c.zipCode, stats);
    label.set(L::kTitle, newAddressTitle(label));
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
  std::vector<int> chosen;
  for (const std::string& name : c.categories) {
    if (auto k = categories.categoryFor(toCp437(name, stats.text))) chosen.push_back(*k);
  }
  label.set(L::kCategoryFlags, CategoryMap::flagsFor(chosen));
  return label;
}

Contact fromLabel(const LabelRecord& label, const CategoryMap& categories) {
  Contact c;
  c.title = text(label, L::kTitle);
  if (label.labelKind() == L::kAddressKind) {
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
    c.kind = Contact::Kind::FreeStyle;
    for (int i = 0; i < 5; ++i) c.lines[i] = text(label, L::textLine(i + 1));
  }
  c.phone1 = text(label, L::kPhone1);
  c.phone2 = text(label, L::kPhone2);
  c.date1 = text(label, L::kDate1);
  c.date2 = text(label, L::kDate2);
  c.associate = text(label, L::kAssociate);
  c.comment1 = text(label, L::kComment1);
  c.comment2 = text(label, L::kComment2);
  std::string flags = label.get(L::kCategoryFlags);
  for (int k = 1; k <= HeaderRecord::kCategories; ++k) {
    if (flags[k - 1] != 'T') continue;
    std::string name = fromCp437(categories.name(k));
    c.categories.push_back(name.empty() ? "Category " + std::to_string(k) : name);
  }
  return c;
}

}  // namespace maildeck
