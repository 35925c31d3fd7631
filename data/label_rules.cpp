/*
 * Builds fixed-width titles by joining cut name fields with no separator, and fits flag strings to
 * their field.
 */
#include "data/label_rules.h"

#include <string_view>

namespace maildeck {

namespace {
using L = LabelRecord;

// The first n characters of a field, as stored.
std::string_view leading(const LabelRecord& label, FieldSpec field, int n) {
  // The view borrows the label's bytes, so it must not outlive the label.
  return {reinterpret_cast<const char*>(label.bytes.data()) + field.offset, static_cast<size_t>(n)};
}
}  // namespace

std::string newAddressTitle(const LabelRecord& label) {
  std::string title;
  title.reserve(12);
  title += leading(label, L::kLastName, 8);
  title += leading(label, L::kFirstName, 3);
  title += leading(label, L::kInitial, 1);
  return title;
}

std::string refiledAddressTitle(const LabelRecord& label) {
  // HENDERSON, MARY, J gives "HENDERSMARJ " here but "HENDERSOMARJ" as a new title.
  return label.get(L::kLastName).substr(0, 7) + label.get(L::kFirstName).substr(0, 3) +
         label.get(L::kInitial) + " ";
}

std::string storedFlags(const std::string& flagString) {
  std::string out = flagString;
  // A longer string is cut to the width.
  out.resize(L::kCategoryFlags.width, ' ');
  return out;
}

}  // namespace maildeck
