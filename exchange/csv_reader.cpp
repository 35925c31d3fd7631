#include "exchange/csv_reader.h"

#include <csv.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "exchange/category_map.h"
#include "exchange/contact.h"
#include "exchange/text.h"
#include "platform/shown_text.h"

namespace maildeck {

namespace {

using C = CsvColumn;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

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

// A parser for fields separated by `delimiter`. It grows its field buffer a
// step at a time, and a step may copy the field: a megabyte a step keeps a
// field of tens of megabytes to a few dozen copies, where libcsv's own 128
// bytes would make hundreds of thousands (minutes, where the allocator
// cannot grow a block in place).
void initParser(csv_parser& p, char delimiter) {
  constexpr size_t kFieldStep = 1u << 20;
  csv_init(&p, 0);
  csv_set_blk_size(&p, kFieldStep);
  csv_set_delim(&p, static_cast<unsigned char>(delimiter));
}

// How many of the first row's names the table knows with `delimiter` between
// them.
int knownNames(std::string_view header, char delimiter) {
  int known = 0;
  csv_parser p;
  initParser(p, delimiter);
  auto field = [](void* s, size_t len, void* data) {
    std::string_view name(static_cast<const char*>(s), s ? len : 0);
    if (csvColumnFor(name) != C::Unknown) ++*static_cast<int*>(data);
  };
  csv_parse(&p, header.data(), header.size(), field, nullptr, &known);
  csv_fini(&p, field, nullptr, &known);
  csv_free(&p);
  return known;
}

// The separator under which the most header names are known ones; a comma
// where none does better.
char bestDelimiter(std::string_view header) {
  char best = ',';
  int bestCount = -1;
  for (char d : {',', ';', '\t'}) {
    int count = knownNames(header, d);
    if (count > bestCount) {
      best = d;
      bestCount = count;
    }
  }
  return best;
}

class CsvReader : public ContactReader {
 public:
  explicit CsvReader(ContactSink& sink) : sink_(sink) {}
  ~CsvReader() override {
    if (started_) csv_free(&parser_);
  }

  void feed(std::string_view bytes) override {
    if (started_) {
      feedLines(bytes);
      return;
    }
    // The separator is chosen from the whole first line, so it waits until
    // that line is in. Only the new bytes are searched.
    bool lineEnds = bytes.find('\n') != std::string_view::npos;
    firstLine_.append(bytes);
    if (lineEnds) {
      start();
    } else if (firstLine_.size() > kMaxRecordBytes) {
      throw ReadError(1, "the first row is longer than 64 MB");
    }
  }

  void finish() override {
    if (!started_) {
      std::string_view text = trimmedView(firstLine_);
      if (text.empty() || text == kByteOrderMark) throw ReadError(1, "the file is empty");
      start();
    }
    // Strict at the end only: csv_fini then refuses a quoted field left open
    // (and hands over nothing) instead of ending it, while everything before
    // was read as leniently as spreadsheets write it.
    csv_set_opts(&parser_, CSV_STRICT | CSV_STRICT_FINI);
    if (csv_fini(&parser_, onField, onRow, this) != 0) {
      dropOpenRow();
      if (!headerDone_) {
        throw ReadError(rowStart_, "the file ends inside a quoted field of the header row");
      }
      sink_.problem(rowStart_, "file ends inside a quoted field", "");
    } else {
      takeRows();
    }
    if (!headerDone_) throw ReadError(1, "the file has no header row");
  }

  std::vector<std::string> remarks() const override {
    if (unusedNames_.empty()) return {};
    std::string text = "columns not used: ";
    for (size_t i = 0; i < unusedNames_.size(); ++i) text += (i ? ", " : "") + unusedNames_[i];
    if (unusedCount_ > unusedNames_.size())
      text += " and " + std::to_string(unusedCount_ - unusedNames_.size()) + " more";
    return {text};
  }

 private:
  void start() {
    std::string_view rest = firstLine_;
    if (rest.substr(0, 3) == kByteOrderMark) rest.remove_prefix(3);
    initParser(parser_, bestDelimiter(rest.substr(0, rest.find('\n'))));
    started_ = true;
    feedLines(rest);
    firstLine_ = std::string();
  }

  // The parser is given a line at a time, so that each row knows the line it
  // starts on, and the rows a line ended are looked at before the next.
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
      takeRows();
      if (nl != std::string_view::npos) ++line_;
      pos = end;
    }
  }

  // The parser is C: nothing may be thrown through it, so its callbacks only
  // collect, and the rows are looked at once it has returned.
  static void onField(void* s, size_t len, void* data) {
    auto* self = static_cast<CsvReader*>(data);
    self->fieldBytes_.append(static_cast<const char*>(s), s ? len : 0);
    self->fieldEnds_.push_back(self->fieldBytes_.size());
  }

  static void onRow(int, void* data) {
    auto* self = static_cast<CsvReader*>(data);
    self->rowEnds_.push_back({self->fieldEnds_.size(), self->rowStart_});
    self->atRowStart_ = true;
  }

  size_t fieldStart(size_t field) const { return field == 0 ? 0 : fieldEnds_[field - 1]; }

  // Looks at the rows the parser has ended, then keeps only the fields of the
  // row still open.
  void takeRows() {
    size_t first = 0;
    for (const RowEnd& r : rowEnds_) {
      std::vector<std::string_view> fields;
      fields.reserve(r.fields - first);
      for (size_t i = first; i < r.fields; ++i)
        fields.push_back(
            std::string_view(fieldBytes_).substr(fieldStart(i), fieldEnds_[i] - fieldStart(i)));
      if (headerDone_) {
        row(fields, r.line);
      } else {
        header(fields, r.line);
      }
      first = r.fields;
    }
    rowEnds_.clear();
    if (first == 0) return;
    size_t from = fieldStart(first);
    fieldBytes_.erase(0, from);
    fieldEnds_.erase(fieldEnds_.begin(), fieldEnds_.begin() + static_cast<ptrdiff_t>(first));
    for (size_t& e : fieldEnds_) e -= from;
  }

  // The fields still held are those of the row still open: takeRows() has
  // looked at every whole one.
  void dropOpenRow() {
    fieldBytes_.clear();
    fieldEnds_.clear();
    atRowStart_ = true;
  }

  void header(const std::vector<std::string_view>& names, int line) {
    // The names as the file spells them, but short: the first row of a file
    // that is not CSV at all can be one long line of anything.
    constexpr size_t kShownNames = 12, kNameChars = 40;
    bool any = false;
    for (size_t i = 0; i < names.size(); ++i) {
      std::string_view name = names[i];
      if (i == 0 && name.substr(0, 3) == kByteOrderMark) name.remove_prefix(3);
      CsvColumn column = csvColumnFor(name);
      columns_.push_back(column);
      std::string_view shown = trimmedView(name);
      if (column != C::Unknown) {
        any = true;
        knownNames_[i] = invalidUtf8At(shown) ? "(not UTF-8)" : std::string(shown);
      } else if (!shown.empty() && ++unusedCount_ <= kShownNames) {
        unusedNames_.push_back(shownText(shown, kNameChars));
      }
    }
    if (!any) {
      throw ReadError(
          line,
          "no column of the first row names a label field; the first row must name "
          "the columns (First Name, Last Name, Company, Address, City, State, Zip ...)");
    }
    headerDone_ = true;
  }

  void row(const std::vector<std::string_view>& fields, int line) {
    if (!namesTaken_) {
      // An export of a set carries its category names in its first row.
      namesTaken_ = true;
      auto named = std::find(columns_.begin(), columns_.end(), C::CategoryNames);
      size_t at = static_cast<size_t>(named - columns_.begin());
      if (named != columns_.end() && at < fields.size() && !invalidUtf8At(fields[at])) {
        sink_.categoryNames(categoryNamesFrom(fields[at]));
      } else if (named != columns_.end() ||
                 std::find(columns_.begin(), columns_.end(), C::CategoryNumbers) !=
                     columns_.end()) {
        sink_.categoryNames({});
      }
    }
    for (size_t i = 0; i < std::min(fields.size(), columns_.size()); ++i) {
      if (columns_[i] == C::Unknown) continue;
      if (auto at = invalidUtf8At(fields[i])) {
        sink_.problem(line, "invalid UTF-8",
                      "in column " + knownNames_[i] + " at byte " + std::to_string(*at + 1));
        return;
      }
    }
    Contact c;
    c.line = line;
    if (!fill(c, fields)) return;
    if (c.empty()) {
      sink_.emptyRecord(line, "empty row");
      return;
    }
    sink_.contact(c);
  }

  // False when the row was reported as a problem.
  bool fill(Contact& c, const std::vector<std::string_view>& fields) {
    // Values that go to fields only once the whole row is known, so that a
    // column for a field of its own wins over one that fills the next free
    // field, wherever the two stand.
    std::vector<std::string_view> phones, dates, notes, streets, fullNames;
    std::string_view kind, block;
    auto take = [&c](std::string& field, std::string_view v) {
      std::string_view t = trimmedView(v);
      if (t.empty()) return;
      if (field.empty()) {
        field.assign(t);
      } else {
        ++c.unused;
      }
    };
    for (size_t i = 0; i < fields.size(); ++i) {
      std::string_view v = withoutFormulaGuard(fields[i]);
      CsvColumn column = i < columns_.size() ? columns_[i] : C::Unknown;
      switch (column) {
        case C::Unknown:
          // A value beyond the named columns has nowhere to go; one under a
          // name the table does not know was reported with the columns.
          if (i >= columns_.size() && !trimmedView(v).empty()) ++c.unused;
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
          take(c.date1, compactDate(trimmedView(v)));
          break;
        case C::Date2:
          take(c.date2, compactDate(trimmedView(v)));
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
          // A title may start with blanks: only those that end it are padding.
          if (size_t end = v.find_last_not_of(" \t\r\n");
              c.title.empty() && end != std::string_view::npos)
            c.title.assign(v.substr(0, end + 1));
          break;
        case C::CategoryNumbers:
          c.categoryNumbers = categoryNumbersFrom(v);
          break;
        case C::CategoryNames:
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
      sink_.problem(c.line, "unknown label kind", std::string(trimmedView(kind)));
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
    }
    return true;
  }

  struct RowEnd {
    size_t fields;  // the end of the row's fields in fieldEnds_
    int line;       // the line the row starts on
  };

  ContactSink& sink_;
  csv_parser parser_{};
  bool started_ = false;
  std::string firstLine_;  // what came before the first line break, while it is read
  int line_ = 1;           // the line being fed
  int rowStart_ = 1;       // the line the row being fed starts on
  bool atRowStart_ = true;
  size_t rowBytes_ = 0;
  // The fields the parser has given since the rows were last looked at, back
  // to back; the fields of a row still open come last.
  std::string fieldBytes_;
  std::vector<size_t> fieldEnds_;
  std::vector<RowEnd> rowEnds_;
  bool headerDone_ = false;
  bool namesTaken_ = false;
  std::vector<CsvColumn> columns_;
  std::map<size_t, std::string> knownNames_;  // by column, for messages
  std::vector<std::string> unusedNames_;      // the first few, as shown
  size_t unusedCount_ = 0;
};

}  // namespace

std::unique_ptr<ContactReader> makeCsvReader(ContactSink& sink) {
  return std::make_unique<CsvReader>(sink);
}

}  // namespace maildeck
