/*
 * Out-of-line helpers for the record types: the throw behind a bad record number, its printed
 * form, the trimming of padding and the all-blank label.
 */
#include "data/record.h"

#include <ostream>

#include "platform/files.h"

namespace maildeck {

void throwBadRecordNumber(int64_t n) {
  throw IoError(ioerr::kBadRecordNumber, "",
                "record number " + std::to_string(n) + " is outside 1 to 32767");
}

std::ostream& operator<<(std::ostream& out, RecordNumber n) { return out << n.value(); }

std::string rtrim(std::string_view text) {
  // Text of blanks alone runs end down to 0 and gives an empty string.
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return std::string(text.substr(0, end));
}

LabelRecord LabelRecord::blank() {
  LabelRecord r;
  r.bytes.fill(' ');
  return r;
}

}  // namespace maildeck
