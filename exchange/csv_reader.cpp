#include "exchange/csv_reader.h"

#include <csv.h>

#include <algorithm>
#include <cctype>
#include <span>
#include <unordered_map>

#include "data/record.h"
#include "exchange/text.h"

namespace maildeck {

namespace {

using C = CsvColumn;

// Header names as spreadsheets and mail programs write them, reduced to their
// letters and digits.
const std::unordered_map<std::string, CsvColumn>& columnNames() {
  static const std::unordered_map<std::string, CsvColumn> names = {
      {"firstname", C::FirstName},
      {"givenname", C::FirstName},
      {"first", C::FirstName},
      {"forename", C::FirstName},
      {"initial", C::Initial},
      {"middleinitial", C::Initial},
      {"middlename", C::Initial},
      {"additionalname", C::Initial},
      {"middle", C::Initial},
      {"lastname", C::LastName},
      {"familyname", C::LastName},
      {"surname", C::LastName},
      {"last", C::LastName},
      {"name", C::FullName},
      {"fullname", C::FullName},
      {"displayname", C::FullName},
      {"contactname", C::FullName},
      {"company", C::Company},
      {"companyname", C::Company},
      {"organization", C::Company},
      {"organisation", C::Company},
      {"organizationname", C::Company},
      {"organization1name", C::Company},
      {"address", C::Street},
      {"street", C::Street},
      {"streetaddress", C::Street},
      {"homeaddress", C::Street},
      {"homestreet", C::Street},
      {"workaddress", C::Street},
      {"businessaddress", C::Street},
      {"businessstreet", C::Street},
      {"mailingaddress", C::Street},
      {"address1street", C::Street},
      {"address1", C::Address1},
      {"addressline1", C::Address1},
      {"street1", C::Address1},
      {"address2", C::Address2},
      {"addressline2", C::Address2},
      {"street2", C::Address2},
      {"homeaddress2", C::Address2},
      {"homestreet2", C::Address2},
      {"workaddress2", C::Address2},
      {"businessstreet2", C::Address2},
      {"city", C::City},
      {"town", C::City},
      {"locality", C::City},
      {"homecity", C::City},
      {"workcity", C::City},
      {"businesscity", C::City},
      {"address1city", C::City},
      {"state", C::State},
      {"region", C::State},
      {"province", C::State},
      {"stateprovince", C::State},
      {"homestate", C::State},
      {"workstate", C::State},
      {"businessstate", C::State},
      {"address1region", C::State},
      {"zip", C::ZipCode},
      {"zipcode", C::ZipCode},
      {"postalcode", C::ZipCode},
      {"postcode", C::ZipCode},
      {"zippostalcode", C::ZipCode},
      {"homezipcode", C::ZipCode},
      {"homepostalcode", C::ZipCode},
      {"workzipcode", C::ZipCode},
      {"workpostalcode", C::ZipCode},
      {"businesspostalcode", C::ZipCode},
      {"address1postalcode", C::ZipCode},
      {"phone", C::Phone},
      {"telephone", C::Phone},
      {"phonenumber", C::Phone},
      {"mobile", C::Phone},
      {"mobilephone", C::Phone},
      {"mobilenumber", C::Phone},
      {"cell", C::Phone},
      {"cellphone", C::Phone},
      {"homephone", C::Phone},
      {"workphone", C::Phone},
      {"businessphone", C::Phone},
      {"primaryphone", C::Phone},
      {"otherphone", C::Phone},
      {"phone1value", C::Phone},
      {"phone2value", C::Phone},
      {"phone3value", C::Phone},
      {"phone1", C::Phone1},
      {"phone2", C::Phone2},
      {"birthday", C::Date},
      {"birthdate", C::Date},
      {"dateofbirth", C::Date},
      {"date", C::Date},
      {"anniversary", C::Date},
      {"date1", C::Date1},
      {"date2", C::Date2},
      {"associate", C::Associate},
      {"assistant", C::Associate},
      {"assistantsname", C::Associate},
      {"spouse", C::Associate},
      {"notes", C::Notes},
      {"note", C::Notes},
      {"comment", C::Notes},
      {"comments", C::Notes},
      {"comment1", C::Comment1},
      {"comment2", C::Comment2},
      {"categories", C::Categories},
      {"category", C::Categories},
      {"groups", C::Categories},
      {"group", C::Categories},
      {"groupmembership", C::Categories},
      {"labelkind", C::LabelKind},
      {"labeltitle", C::LabelTitle},
      {"addressblock", C::AddressBlock},
  };
  return names;
}

std::string reducedName(std::string_view name) {
  std::string out;
  for (char c : name) {
    auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) && u < 128) out += static_cast<char>(std::tolower(u));
  }
  return out;
}

// A spreadsheet would take a cell that starts like this for a formula; the
// export puts an apostrophe in front, and that apostrophe is taken off again.
std::string_view withoutFormulaGuard(std::string_view v) {
  if (v.size() >= 2 && v[0] == '\'' &&
      std::string_view("=+-@").find(v[1]) != std::string_view::npos) {
    v.remove_prefix(1);
  }
  return v;
}

std::optional<Contact::Kind> kindFrom(std::string_view value) {
  std::string k = reducedName(value);
  if (k.empty() || k == "address" || k == "a") return Contact::Kind::Address;
  if (k == "freestyle" || k == "l") return Contact::Kind::FreeStyle;
  return std::nullopt;
}

constexpr std::string_view kDelimiters = ",;\t";

class CsvReader : public ContactReader {
 public:
  explicit CsvReader(ContactSink& sink) : sink_(sink) {}
  ~CsvReader() override {
    if (started_) csv_free(&parser_);
  }

  void feed(std::string_view bytes) override {
    if (!started_) {
      // Only the new bytes are searched, so a long first line costs no more
      // than its length.
      bool ends = bytes.find('\n') != std::string_view::npos;
      firstLine_.append(bytes);
      if (!ends) {
        if (firstLine_.size() > kMaxRecordBytes)
          throw ReadError(1, "the first row is longer than 64 MB");
        return;
      }
      start();
      return;
    }
    feedLines(bytes);
  }

  void finish() override {
    if (!started_) {
      if (trimmed(firstLine_).empty() || trimmed(firstLine_) == "\xEF\xBB\xBF") {
        throw ReadError(1, "the file is empty");
      }
      start();
    }
    // The parser's own state says whether the file ended inside quotes.
    bool openQuote = parser_.quoted && parser_.pstate == 2;
    if (openQuote) {
      dropRows();
      atRowStart_ = true;
      if (headerDone_) {
        sink_.problem(rowStart_, "file ends inside a quoted field", "");
      } else {
        throw ReadError(rowStart_, "the file ends inside a quoted field of the header row");
      }
    } else {
      csv_fini(&parser_, onField, onRow, this);
      handleRows();
    }
    if (!headerDone_) throw ReadError(1, "the file has no header row");
  }

  std::vector<std::string> remarks() const override {
    std::string unusedNames;
    for (size_t i = 0; i < columns_.size(); ++i) {
      if (columns_[i] != C::Unknown || trimmed(names_[i]).empty()) continue;
      if (!unusedNames.empty()) unusedNames += ", ";
      unusedNames += trimmed(names_[i]);
    }
    if (unusedNames.empty()) return {};
    return {"columns not used: " + unusedNames};
  }

 private:
  void start() {
    std::string_view text = firstLine_;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    size_t nl = text.find('\n');
    char delimiter = bestDelimiter(text.substr(0, nl));
    csv_init(&parser_, 0);
    csv_set_delim(&parser_, static_cast<unsigned char>(delimiter));
    // The parser grows its field buffer by this much at a time; by its own
    // 128 bytes a long field costs a copy of the whole buffer per 128 bytes,
    // which an allocator that cannot grow in place (the sanitizers' can't)
    // turns into minutes.
    csv_set_blk_size(&parser_, size_t{1} << 20);
    started_ = true;
    std::string rest(text);
    firstLine_.clear();
    feedLines(rest);
  }

  // The separator under which the most header names are known ones.
  static char bestDelimiter(std::string_view header) {
    char best = ',';
    int bestCount = -1;
    for (char d : kDelimiters) {
      struct Count {
        int known = 0;
      } count;
      csv_parser p;
      csv_init(&p, 0);
      csv_set_delim(&p, static_cast<unsigned char>(d));
      auto field = [](void* s, size_t len, void* data) {
        std::string_view name(static_cast<const char*>(s), s ? len : 0);
        if (csvColumnFor(name) != C::Unknown) ++static_cast<Count*>(data)->known;
      };
      csv_parse(&p, header.data(), header.size(), field, nullptr, &count);
      csv_fini(&p, field, nullptr, &count);
      csv_free(&p);
      if (count.known > bestCount) {
        best = d;
        bestCount = count.known;
      }
    }
    return best;
  }

  void feedLines(std::string_view data) {
    size_t pos = 0;
    while (pos < data.size()) {
      size_t nl = data.find('\n', pos);
      size_t end = nl == std::string_view::npos ? data.size() : nl + 1;
      std::string_view piece = data.substr(pos, end - pos);
      if (atRowStart_ && !trimmedView(piece).empty()) {
        rowStart_ = line_;
        atRowStart_ = false;
        rowBytes_ = 0;
      }
      rowBytes_ += piece.size();
      if (!atRowStart_ && rowBytes_ > kMaxRecordBytes) {
        throw ReadError(rowStart_, "a row longer than 64 MB (a quote left open?)");
      }
      if (csv_parse(&parser_, piece.data(), piece.size(), onField, onRow, this) != piece.size()) {
        throw ReadError(line_, csv_strerror(csv_error(&parser_)));
      }
      handleRows();
      if (nl != std::string_view::npos) ++line_;
      pos = end;
    }
  }

  static void onField(void* s, size_t len, void* data) {
    auto* self = static_cast<CsvReader*>(data);
    size_t n = s ? len : 0;
    // Every field of the rows not yet looked at lies in one buffer, so a row
    // costs no allocations once the first rows have been read.
    self->fields_.push_back({self->bytes_.size(), n});
    self->bytes_.append(static_cast<const char*>(s), n);
  }

  // The parser is C: nothing may be thrown through it, so its callbacks only
  // collect, and the rows are looked at once it has returned.
  static void onRow(int, void* data) {
    auto* self = static_cast<CsvReader*>(data);
    self->rowEnds_.push_back(self->fields_.size());
    self->atRowStart_ = true;
  }

  void handleRows() {
    if (rowEnds_.empty()) return;
    size_t first = 0;
    for (size_t end : rowEnds_) {
      views_.clear();
      for (size_t i = first; i < end; ++i)
        views_.emplace_back(bytes_.data() + fields_[i].offset, fields_[i].length);
      rowText_ = std::string_view(bytes_).substr(
          first < end ? fields_[first].offset : 0,
          first < end ? fields_[end - 1].offset + fields_[end - 1].length - fields_[first].offset
                      : 0);
      current_ = std::span<const std::string_view>(views_);
      first = end;
      row();
    }
    // The fields of the row still open move to the front.
    size_t from = first < fields_.size() ? fields_[first].offset : bytes_.size();
    for (size_t i = first; i < fields_.size(); ++i) fields_[i].offset -= from;
    fields_.erase(fields_.begin(), fields_.begin() + static_cast<std::ptrdiff_t>(first));
    bytes_.erase(0, from);
    rowEnds_.clear();
  }

  // Drops what was read of rows not yet looked at.
  void dropRows() {
    fields_.clear();
    bytes_.clear();
    rowEnds_.clear();
  }

  void row() {
    if (!headerDone_) {
      header();
      return;
    }
    // A row of ASCII bytes only (most rows) holds no bad sequence.
    size_t checked = isAscii(rowText_) ? 0 : std::min(current_.size(), columns_.size());
    for (size_t i = 0; i < checked; ++i) {
      // Only the fields with other bytes need the full check.
      if (columns_[i] == C::Unknown || isAscii(current_[i])) continue;
      if (auto at = invalidUtf8At(current_[i])) {
        sink_.problem(rowStart_, "invalid UTF-8",
                      "in column " + trimmed(names_[i]) + " at byte " + std::to_string(*at + 1));
        return;
      }
    }
    // One contact for every row: its strings keep their room.
    Contact& c = contact_;
    c.clear();
    c.line = rowStart_;
    if (!fill(c)) return;
    if (c.empty()) {
      sink_.problem(rowStart_, "empty row", "");
      return;
    }
    sink_.contact(c);
  }

  void header() {
    names_.assign(current_.begin(), current_.end());
    columns_.clear();
    bool any = false;
    for (size_t i = 0; i < names_.size(); ++i) {
      std::string name = names_[i];
      if (i == 0 && name.substr(0, 3) == "\xEF\xBB\xBF") name = name.substr(3);
      names_[i] = invalidUtf8At(name) ? std::string("(not UTF-8)") : name;
      columns_.push_back(csvColumnFor(name));
      any = any || columns_.back() != C::Unknown;
    }
    if (!any) {
      throw ReadError(
          rowStart_,
          "no column of the first row names a label field; the first row must name "
          "the columns (First Name, Last Name, Company, Address, City, State, Zip ...)");
    }
    headerDone_ = true;
  }

  // False when the row was reported as a problem.
  bool fill(Contact& c) {
    std::vector<std::string_view>& phones = phones_;
    std::vector<std::string_view>& dates = dates_;
    std::vector<std::string_view>& notes = notes_;
    std::vector<std::string_view>& streets = streets_;
    std::vector<std::string_view>& fullNames = fullNames_;
    for (auto* list : {&phones, &dates, &notes, &streets, &fullNames}) list->clear();
    std::string_view kind, block;
    char dateRoom[8];
    auto take = [&c](std::string& field, std::string_view v) {
      std::string_view t = trimmedView(v);
      if (t.empty()) return;
      if (field.empty()) {
        field.assign(t);
      } else {
        ++c.unused;
      }
    };
    for (size_t i = 0; i < current_.size(); ++i) {
      std::string_view v = withoutFormulaGuard(current_[i]);
      if (i >= columns_.size()) {
        if (!trimmedView(v).empty()) ++c.unused;
        continue;
      }
      switch (columns_[i]) {
        case C::Unknown:
          break;
        case C::FirstName:
          take(c.firstName, v);
          break;
        case C::Initial:
          take(c.initial, v);
          break;
        case C::LastName:
          take(c.lastName, v);
          break;
        case C::FullName:
          fullNames.push_back(v);
          break;
        case C::Company:
          take(c.company, v);
          break;
        case C::Street:
          streets.push_back(v);
          break;
        case C::Address1:
          take(c.address1, v);
          break;
        case C::Address2:
          take(c.address2, v);
          break;
        case C::City:
          take(c.city, v);
          break;
        case C::State:
          take(c.state, v);
          break;
        case C::ZipCode:
          take(c.zipCode, v);
          break;
        case C::Phone:
          phones.push_back(v);
          break;
        case C::Phone1:
          take(c.phone1, v);
          break;
        case C::Phone2:
          take(c.phone2, v);
          break;
        case C::Date:
          dates.push_back(v);
          break;
        case C::Date1:
          take(c.date1, compactDate(trimmedView(v), dateRoom));
          break;
        case C::Date2:
          take(c.date2, compactDate(trimmedView(v), dateRoom));
          break;
        case C::Associate:
          take(c.associate, v);
          break;
        case C::Notes:
          notes.push_back(v);
          break;
        case C::Comment1:
          take(c.comment1, v);
          break;
        case C::Comment2:
          take(c.comment2, v);
          break;
        case C::Categories:
          addCategoryList(c, v);
          break;
        case C::LabelKind:
          kind = v;
          break;
        case C::LabelTitle:
          take(c.title, v);
          break;
        case C::AddressBlock:
          block = v;
          break;
      }
    }
    for (std::string_view s : streets) addStreet(c, s);
    for (std::string_view n : fullNames) addFullName(c, n);
    for (std::string_view p : phones) addPhone(c, p);
    for (std::string_view d : dates) addDate(c, d, 1);
    for (std::string_view n : notes) addNote(c, n);
    std::optional<Contact::Kind> k = kindFrom(kind);
    if (!k) {
      sink_.problem(rowStart_, "unknown label kind", std::string(trimmed(kind)));
      return false;
    }
    c.kind = *k;
    if (c.kind == Contact::Kind::FreeStyle) {
      setFreeStyleLines(c, block);
      // Name and address fields have no place on a free-style label.
      for (std::string* f : {&c.firstName, &c.initial, &c.lastName, &c.company, &c.address1,
                             &c.address2, &c.city, &c.state, &c.zipCode}) {
        if (!f->empty()) ++c.unused;
        f->clear();
      }
    } else if (!c.title.empty()) {
      c.title.clear();  // an address label's title comes from its name
    }
    return true;
  }

  ContactSink& sink_;
  csv_parser parser_{};
  bool started_ = false;
  std::string firstLine_;
  bool headerDone_ = false;
  std::vector<std::string> names_;
  std::vector<CsvColumn> columns_;
  struct FieldAt {
    size_t offset, length;
  };
  std::string bytes_;            // the fields of rows the parser has read, back to back
  std::vector<FieldAt> fields_;  // where each lies in bytes_
  std::vector<size_t> rowEnds_;  // for each row that ended, the end of its fields in fields_
  std::vector<std::string_view> views_;
  std::span<const std::string_view> current_;  // the row being looked at
  std::string_view rowText_;                   // its fields' bytes, back to back
  Contact contact_;
  // Values of the row that go to fields in a second step, kept for their room.
  std::vector<std::string_view> phones_, dates_, notes_, streets_, fullNames_;
  int line_ = 1;
  int rowStart_ = 1;
  bool atRowStart_ = true;
  size_t rowBytes_ = 0;
};

}  // namespace

CsvColumn csvColumnFor(std::string_view headerName) {
  std::string_view name = headerName;
  if (name.substr(0, 3) == "\xEF\xBB\xBF") name.remove_prefix(3);
  auto it = columnNames().find(reducedName(name));
  return it == columnNames().end() ? C::Unknown : it->second;
}

std::unique_ptr<ContactReader> makeCsvReader(ContactSink& sink) {
  return std::make_unique<CsvReader>(sink);
}

}  // namespace maildeck
