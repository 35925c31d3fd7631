#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace maildeck {

// Record numbers are signed 16-bit.
inline constexpr int kMaxRecords = 32767;

[[noreturn]] void throwBadRecordNumber(int64_t n);

// A record number of the label or the index file: 1 to 32,767, the numbers a
// signed 16-bit field can point at. There is no other kind of value, so a zero,
// negative or overlong number read from a file never reaches a read or write.
class RecordNumber {
 public:
  static constexpr int kFirst = 1;
  static constexpr int kLast = kMaxRecords;

  // Throws IoError kBadRecordNumber outside 1..32767 (and does not compile
  // from a constant out of range).
  constexpr explicit RecordNumber(int64_t n) : n_(static_cast<int>(n)) {
    if (n < kFirst || n > kLast) throwBadRecordNumber(n);
  }
  // The number, or nothing when n is out of range.
  static constexpr std::optional<RecordNumber> of(int64_t n) {
    if (n < kFirst || n > kLast) return std::nullopt;
    return RecordNumber(n);
  }

  constexpr int value() const { return n_; }
  // The number after this one, or nothing after the last.
  constexpr std::optional<RecordNumber> next() const { return of(int64_t{n_} + 1); }
  // The number before this one, or nothing before the first.
  constexpr std::optional<RecordNumber> previous() const { return of(int64_t{n_} - 1); }

  friend constexpr bool operator==(RecordNumber, RecordNumber) = default;
  friend constexpr auto operator<=>(RecordNumber, RecordNumber) = default;
  // Compared with counts (labelCount, indexCount) as plain numbers.
  friend constexpr bool operator==(RecordNumber a, int b) { return a.n_ == b; }
  friend constexpr auto operator<=>(RecordNumber a, int b) { return a.n_ <=> b; }

 private:
  int n_;
};

std::ostream& operator<<(std::ostream& out, RecordNumber n);

// Record 1 of the label file holds the category names; index record 1 is its
// entry.
inline constexpr RecordNumber kHeaderRecord{1};

// A fixed-width text field of a record: code page 437 bytes, left-aligned and
// padded on the right with spaces.
struct FieldSpec {
  int offset;
  int width;
};

// A fixed-length record as its bytes. Fields are read and written by offset and
// width; bytes no field covers are kept exactly as they are.
template <size_t N>
struct Record {
  static constexpr size_t kSize = N;
  std::array<uint8_t, N> bytes{};

  std::string get(FieldSpec f) const {
    return std::string(reinterpret_cast<const char*>(bytes.data()) + f.offset,
                       static_cast<size_t>(f.width));
  }
  // Stores the text padded with spaces, or cut to the width.
  void set(FieldSpec f, std::string_view text) {
    for (int i = 0; i < f.width; ++i) {
      bytes[f.offset + i] =
          i < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[i]) : uint8_t{' '};
    }
  }
  uint8_t byteAt(int offset) const { return bytes[offset]; }
  void setByte(int offset, uint8_t value) { bytes[offset] = value; }

  // Signed 16-bit little-endian, coded byte by byte.
  int16_t getInt16(int offset) const {
    return static_cast<int16_t>(static_cast<uint16_t>(bytes[offset]) |
                                static_cast<uint16_t>(bytes[offset + 1]) << 8);
  }
  void setInt16(int offset, int16_t value) {
    uint16_t v = static_cast<uint16_t>(value);
    bytes[offset] = static_cast<uint8_t>(v & 0xff);
    bytes[offset + 1] = static_cast<uint8_t>(v >> 8);
  }

  std::span<uint8_t> span() { return bytes; }
  std::span<const uint8_t> span() const { return bytes; }
  friend bool operator==(const Record&, const Record&) = default;
};

// Removes trailing spaces.
std::string rtrim(std::string_view text);

// A label record, 320 bytes. Bytes 14-183 hold either the address view or the
// free-style view, chosen by labelKind; the rest is common to both kinds.
struct LabelRecord : Record<320> {
  static constexpr FieldSpec kTitle{0, 12};
  static constexpr FieldSpec kLabelKind{12, 1};
  static constexpr FieldSpec kDeleteMark{13, 1};
  // Address view.
  static constexpr FieldSpec kFirstName{14, 12};
  static constexpr FieldSpec kInitial{26, 1};
  static constexpr FieldSpec kLastName{27, 17};
  static constexpr FieldSpec kCompany{44, 32};
  static constexpr FieldSpec kAddress1{76, 32};
  static constexpr FieldSpec kAddress2{108, 32};
  static constexpr FieldSpec kCity{140, 17};
  static constexpr FieldSpec kState{157, 2};
  static constexpr FieldSpec kZipCode{159, 10};
  // Free-style view: five lines of 32 characters; line runs 1 to 5.
  static constexpr int kLineWidth = 32;
  static constexpr FieldSpec textLine(int line) { return {14 + 32 * (line - 1), 32}; }
  // Both kinds.
  static constexpr FieldSpec kPhone1{184, 13};
  static constexpr FieldSpec kPhone2{197, 13};
  static constexpr FieldSpec kDate1{210, 8};
  static constexpr FieldSpec kDate2{218, 8};
  static constexpr FieldSpec kAssociate{226, 25};
  static constexpr FieldSpec kComment1{251, 30};
  static constexpr FieldSpec kComment2{281, 30};
  static constexpr FieldSpec kCategoryFlags{311, 9};

  static constexpr char kAddressKind = 'A';
  static constexpr char kFreeStyleKind = 'L';
  static constexpr char kHeaderKind = 'D';
  static constexpr char kDeleted = 'D';

  char labelKind() const { return static_cast<char>(bytes[12]); }
  bool deleted() const { return bytes[13] == kDeleted; }

  // Every byte a blank: what the last-label memories hold before any label is
  // typed. A new label starts from LabelRecord{} instead, so the bytes no field
  // covers are written as zero bytes.
  static LabelRecord blank();
};

// Label-file record 1: the category names.
struct HeaderRecord : Record<320> {
  static constexpr int kCategories = 9;
  static constexpr int kNameWidth = 14;
  // Category k runs 1 to 9.
  static constexpr FieldSpec categoryName(int k) { return {14 + 14 * (k - 1), 14}; }
};

// One index entry, 16 bytes.
struct IndexRecord : Record<16> {
  static constexpr FieldSpec kTitle{0, 12};
  static constexpr FieldSpec kLabelKind{12, 1};
  static constexpr int kRecordNumberOffset = 14;

  // The label record the entry points at; nothing when the stored number is
  // zero or negative, which points nowhere and must not be followed.
  std::optional<RecordNumber> recordNumber() const { return RecordNumber::of(rawRecordNumber()); }
  // The number as stored.
  int rawRecordNumber() const { return getInt16(kRecordNumberOffset); }
  void setRecordNumber(RecordNumber n) {
    setInt16(kRecordNumberOffset, static_cast<int16_t>(n.value()));
  }
};

// Settings-file record 1: the return address, 310 bytes.
struct SettingsRecord : Record<310> {
  static constexpr FieldSpec returnAddressLine(int line) { return {14 + 32 * (line - 1), 32}; }
};

}  // namespace maildeck
