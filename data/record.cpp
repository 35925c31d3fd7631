#include "data/record.h"

#include <cctype>
#include <ostream>

#include "platform/files.h"

namespace maildeck {

void throwBadRecordNumber(int64_t n) {
  throw IoError(ioerr::kBadRecordNumber, "",
                "record number " + std::to_string(n) + " is outside 1 to 32767");
}

std::ostream& operator<<(std::ostream& out, RecordNumber n) { return out << n.value(); }

std::string rtrim(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return std::string(text.substr(0, end));
}

std::string upperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 128) c = static_cast<char>(std::toupper(u));
  }
  return out;
}

LabelRecord LabelRecord::blank() {
  LabelRecord r;
  r.bytes.fill(' ');
  return r;
}

}  // namespace maildeck
