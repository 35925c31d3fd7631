#include "exchange/csv_reader.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <span>
#include <thread>
#include <unordered_map>
#include <utility>

#include "data/record.h"
#include "exchange/text.h"
#include "platform/processors.h"
#include "platform/ascii.h"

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
    if (isAsciiAlnum(c)) out += lowerAscii(c);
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

struct RowAt {
  size_t fieldsEnd;  // the end of the row's fields in RowBatch::ends
  int line;          // the line the row starts on
};

// Rows as the parser gave them, waiting to be looked at. The fields of a row
// still open follow the last whole row's.
struct RowBatch {
  std::string bytes;  // the fields, back to back
  // Where each field ends in bytes; the next one starts there. A batch holds
  // less than one row of the largest size beyond its 64 kB, so 32 bits do.
  std::vector<uint32_t> ends;
  std::vector<RowAt> rows;
  size_t firstRow = 0;    // rows before it were already looked at (the header)
  int endsInQuoteAt = 0;  // the file ended inside a quote of the row at this line

  size_t pending() const { return rows.size() - firstRow; }
  size_t wholeFields() const { return rows.empty() ? 0 : rows.back().fieldsEnd; }
  size_t start(size_t field) const { return field == 0 ? 0 : ends[field - 1]; }
  void clear() {
    bytes.clear();
    ends.clear();
    rows.clear();
    firstRow = 0;
    endsInQuoteAt = 0;
  }
};

// Rows go to the other thread in batches of about this size: small enough
// that the first batch of a piece is soon there to work on, large enough that
// handing one over costs little beside the rows' own work.
constexpr size_t kBatchRows = 64;
constexpr size_t kFirstBatchRows = 8;
constexpr size_t kBatchBytes = 64 * 1024;
// Batches parsed ahead of the rows being looked at: a piece as the batch
// command reads them fits, so the parser seldom waits.
constexpr size_t kQueued = 16;
// Rows of many megabytes each would otherwise fill every queued batch: past
// this much, a batch waits for the queue to empty, and a batch grown past
// kKeptBytes gives its room back once looked at.
constexpr size_t kQueuedBytes = 4u << 20;
constexpr size_t kKeptBytes = 4 * kBatchBytes;
constexpr size_t kCacheLine = 64;

// Waits while the condition holds, a bounded number of times round before
// the caller goes to sleep on the lock.
template <class Condition>
void spinWhile(Condition busy) {
  for (int i = 0; i < (1 << 14) && busy(); ++i) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
}

class CsvReader : public ContactReader {
 public:
  CsvReader(ContactSink& sink, CsvPipeline pipeline) : sink_(sink) {
    threaded_ = pipeline == CsvPipeline::Threaded ||
                (pipeline == CsvPipeline::Auto && availableProcessors() > 1);
    spare_.reserve(kQueued + 2);
  }
  ~CsvReader() override {
    if (worker_.joinable()) {
      stopHint_.store(true, std::memory_order_relaxed);
      {
        std::lock_guard lock(mutex_);
        stopping_ = true;
      }
      work_.notify_one();
      worker_.join();
    }
    if (started_) csv_free(&parser_);
  }

  // Every whole row of the bytes is looked at before this returns, as is
  // every row before a row that failed.
  void feed(std::string_view bytes) override {
    // The worker waits for the first rows of each piece: it gets a few at
    // once.
    batchRows_ = kFirstBatchRows;
    guarded([&] {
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
      } else {
        feedLines(bytes);
      }
      handOver();
    });
  }

  void finish() override {
    guarded([&] {
      if (!started_) {
        if (trimmed(firstLine_).empty() || trimmed(firstLine_) == "\xEF\xBB\xBF") {
          throw ReadError(1, "the file is empty");
        }
        start();
      }
      // The parser's own state says whether the file ended inside quotes.
      bool openQuote = parser_.quoted && parser_.pstate == 2;
      if (openQuote) {
        dropOpenRow(filling_);
        atRowStart_ = true;
        if (!headerDone_) {
          throw ReadError(rowStart_, "the file ends inside a quoted field of the header row");
        }
        filling_.endsInQuoteAt = rowStart_;
      } else {
        csv_fini(&parser_, onField, onRow, this);
        takeHeader();
      }
      handOver();
    });
    if (!headerDone_) throw ReadError(1, "the file has no header row");
  }

  std::vector<std::string> remarks() const override {
    // The names as the file spells them, but short: the first row of a file
    // that is not CSV at all can be one long line of anything.
    constexpr size_t kShownNames = 12, kNameChars = 40;
    std::string unusedNames;
    size_t unused = 0;
    for (size_t i = 0; i < columns_.size(); ++i) {
      if (columns_[i] != C::Unknown || trimmed(names_[i]).empty()) continue;
      if (++unused > kShownNames) continue;
      if (!unusedNames.empty()) unusedNames += ", ";
      unusedNames += shownText(trimmed(names_[i]), kNameChars);
    }
    if (unused == 0) return {};
    if (unused > kShownNames)
      unusedNames += " and " + std::to_string(unused - kShownNames) + " more";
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

  // The parser is given a line at a time, so that each row knows the line it
  // starts on.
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
        // The rows before this one are looked at first, as they would have
        // been had the file ended here.
        dropOpenRow(filling_);
        handOver();
        settle();
        throw ReadError(rowStart_, "a row longer than 64 MB (a quote left open?)");
      }
      size_t rowsBefore = filling_.rows.size();
      if (csv_parse(&parser_, piece.data(), piece.size(), onField, onRow, this) != piece.size()) {
        // What the parser made of this line is not to be trusted.
        filling_.rows.resize(std::max(rowsBefore, filling_.firstRow));
        dropOpenRow(filling_);
        handOver();
        settle();
        throw ReadError(line_, csv_strerror(csv_error(&parser_)));
      }
      takeHeader();
      if (filling_.pending() >= batchRows_ || filling_.bytes.size() >= kBatchBytes) {
        handOver();
        batchRows_ = kBatchRows;
      }
      if (nl != std::string_view::npos) ++line_;
      pos = end;
    }
  }

  static void onField(void* s, size_t len, void* data) {
    auto* self = static_cast<CsvReader*>(data);
    size_t n = s ? len : 0;
    RowBatch& b = self->filling_;
    // Every field of the rows not yet looked at lies in one buffer, so a row
    // costs no allocations once the first batches have been read.
    b.bytes.append(static_cast<const char*>(s), n);
    b.ends.push_back(static_cast<uint32_t>(b.bytes.size()));
  }

  // The parser is C: nothing may be thrown through it, so its callbacks only
  // collect, and the rows are looked at once it has returned.
  static void onRow(int, void* data) {
    auto* self = static_cast<CsvReader*>(data);
    self->filling_.rows.push_back({self->filling_.ends.size(), self->rowStart_});
    self->atRowStart_ = true;
  }

  static void dropOpenRow(RowBatch& b) {
    size_t whole = b.wholeFields();
    b.bytes.resize(b.start(whole));
    b.ends.resize(whole);
  }

  // The header row is read as soon as it is whole, on the caller's thread:
  // what it says decides whether the rest can be read at all.
  void takeHeader() {
    if (headerDone_ || filling_.rows.empty()) return;
    size_t end = filling_.rows[0].fieldsEnd;
    std::vector<std::string> names;
    for (size_t i = 0; i < end; ++i) {
      size_t from = filling_.start(i);
      names.emplace_back(filling_.bytes, from, filling_.ends[i] - from);
    }
    filling_.firstRow = 1;
    header(std::move(names), filling_.rows[0].line);
    if (threaded_) worker_ = std::thread([this] { work(); });
  }

  // Sends the whole rows read so far to be looked at; the fields of a row
  // still open stay for the next batch.
  void handOver() {
    RowBatch& b = filling_;
    if (b.pending() == 0 && b.endsInQuoteAt == 0) return;
    RowBatch next = spareBatch();
    size_t whole = b.wholeFields();
    if (whole < b.ends.size()) {
      size_t from = b.start(whole);
      next.bytes.assign(b.bytes, from);
      for (size_t i = whole; i < b.ends.size(); ++i)
        next.ends.push_back(static_cast<uint32_t>(b.ends[i] - from));
      b.bytes.resize(from);
      b.ends.resize(whole);
    }
    RowBatch full = std::exchange(filling_, std::move(next));
    if (!worker_.joinable()) {
      handle(full);
      recycle(full);
      spare_.push_back(std::move(full));
      return;
    }
    std::unique_lock lock(mutex_);
    size_t bytes = full.bytes.size();
    room_.wait(lock, [&] {
      return (queued_ < kQueued && (queued_ == 0 || queuedBytes_ + bytes <= kQueuedBytes)) ||
             error_;
    });
    if (error_) std::rethrow_exception(error_);
    queue_[(head_ + queued_) % kQueued] = std::move(full);
    ++queued_;
    queuedBytes_ += bytes;
    queuedHint_.store(queued_, std::memory_order_relaxed);
    inFlight_.fetch_add(1, std::memory_order_relaxed);
    lock.unlock();
    work_.notify_one();
  }

  static void recycle(RowBatch& b) {
    if (b.bytes.capacity() > kKeptBytes) b = RowBatch{};
    b.clear();
  }

  RowBatch spareBatch() {
    std::lock_guard lock(mutex_);
    if (spare_.empty()) return RowBatch{};
    RowBatch b = std::move(spare_.back());
    spare_.pop_back();
    return b;
  }

  // Waits until every batch handed over was looked at; throws what looking at
  // them threw.
  void settle() {
    if (!worker_.joinable()) return;
    spinWhile([&] { return inFlight_.load(std::memory_order_relaxed) != 0; });
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return queued_ == 0 && !busy_; });
    if (error_) std::rethrow_exception(error_);
  }

  // Runs a step of reading with the other thread idle again when it returns
  // or throws, so that nothing reaches the sink while the caller goes on.
  template <class Step>
  void guarded(Step step) {
    try {
      step();
    } catch (...) {
      if (worker_.joinable()) {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return queued_ == 0 && !busy_; });
      }
      throw;
    }
    settle();
  }

  // The other thread: looks at the batches in turn. After a failure it only
  // empties the queue, so the rows behind the failed one reach nobody.
  void work() {
    for (;;) {
      RowBatch b;
      bool look;
      spinWhile([&] {
        return queuedHint_.load(std::memory_order_relaxed) == 0 &&
               !stopHint_.load(std::memory_order_relaxed);
      });
      {
        std::unique_lock lock(mutex_);
        work_.wait(lock, [&] { return stopping_ || queued_ > 0; });
        if (stopping_) return;
        b = std::move(queue_[head_]);
        head_ = (head_ + 1) % kQueued;
        --queued_;
        queuedBytes_ -= b.bytes.size();
        queuedHint_.store(queued_, std::memory_order_relaxed);
        busy_ = true;
        look = !error_;
      }
      room_.notify_one();
      if (look) {
        try {
          handle(b);
        } catch (...) {
          std::lock_guard lock(mutex_);
          error_ = std::current_exception();
        }
      }
      recycle(b);
      {
        std::lock_guard lock(mutex_);
        spare_.push_back(std::move(b));
        busy_ = false;
        inFlight_.fetch_sub(1, std::memory_order_relaxed);
      }
      room_.notify_one();
    }
  }

  void handle(const RowBatch& b) {
    for (size_t r = b.firstRow; r < b.rows.size(); ++r) {
      size_t first = r == 0 ? 0 : b.rows[r - 1].fieldsEnd;
      size_t end = b.rows[r].fieldsEnd;
      views_.clear();
      for (size_t i = first; i < end; ++i)
        views_.emplace_back(b.bytes.data() + b.start(i), b.ends[i] - b.start(i));
      rowText_ = std::string_view(b.bytes).substr(b.start(first), b.start(end) - b.start(first));
      current_ = std::span<const std::string_view>(views_);
      rowLine_ = b.rows[r].line;
      row();
    }
    if (b.endsInQuoteAt != 0) sink_.problem(b.endsInQuoteAt, "file ends inside a quoted field", "");
  }

  void row() {
    // A row of ASCII bytes only (most rows) holds no bad sequence.
    size_t checked = isAscii(rowText_) ? 0 : std::min(current_.size(), columns_.size());
    for (size_t i = 0; i < checked; ++i) {
      // Only the fields with other bytes need the full check.
      if (columns_[i] == C::Unknown || isAscii(current_[i])) continue;
      if (auto at = invalidUtf8At(current_[i])) {
        sink_.problem(rowLine_, "invalid UTF-8",
                      "in column " + trimmed(names_[i]) + " at byte " + std::to_string(*at + 1));
        return;
      }
    }
    // One contact for every row: its strings keep their room.
    Contact& c = contact_;
    c.clear();
    c.line = rowLine_;
    if (!fill(c)) return;
    if (c.empty()) {
      sink_.problem(rowLine_, "empty row", "");
      return;
    }
    sink_.contact(c);
  }

  void header(std::vector<std::string> names, int line) {
    names_ = std::move(names);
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
          line,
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
      sink_.problem(rowLine_, "unknown label kind", std::string(trimmed(kind)));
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

  // Set up before the worker starts, only read after.
  ContactSink& sink_;
  bool threaded_ = false;
  bool headerDone_ = false;
  std::vector<std::string> names_;
  std::vector<CsvColumn> columns_;
  // The parser's side: the caller's thread only. The three groups lie on
  // cache lines of their own, or the two threads would keep taking the same
  // lines from each other on every field.
  alignas(kCacheLine) csv_parser parser_{};
  bool started_ = false;
  std::string firstLine_;
  RowBatch filling_;  // rows read since the last hand-over
  int line_ = 1;
  int rowStart_ = 1;
  bool atRowStart_ = true;
  size_t rowBytes_ = 0;
  size_t batchRows_ = kBatchRows;
  // The row being looked at: the worker's, or the caller's when there is none.
  alignas(kCacheLine) std::vector<std::string_view> views_;
  std::span<const std::string_view> current_;
  std::string_view rowText_;  // its fields' bytes, back to back
  int rowLine_ = 1;
  Contact contact_;
  // Values of the row that go to fields in a second step, kept for their room.
  std::vector<std::string_view> phones_, dates_, notes_, streets_, fullNames_;
  // Between the two threads, under mutex_.
  alignas(kCacheLine) std::mutex mutex_;
  std::thread worker_;
  std::condition_variable work_;  // a batch is queued, or the reader is going away
  std::condition_variable room_;  // a batch was taken or finished
  std::array<RowBatch, kQueued> queue_;
  size_t head_ = 0, queued_ = 0;
  size_t queuedBytes_ = 0;  // the fields' bytes of the queued batches
  // Copies of the counts for a short wait without the lock: a thread put to
  // sleep takes long to wake, and the other side is mostly about to deliver.
  std::atomic<size_t> queuedHint_ = 0;
  std::atomic<size_t> inFlight_ = 0;  // batches queued or being looked at
  std::atomic<bool> stopHint_ = false;
  bool busy_ = false;  // the worker holds a batch
  bool stopping_ = false;
  std::exception_ptr error_;     // what looking at a row threw; nothing is looked at after it
  std::vector<RowBatch> spare_;  // emptied batches, their room kept
};
}  // namespace

CsvColumn csvColumnFor(std::string_view headerName) {
  std::string_view name = headerName;
  if (name.substr(0, 3) == "\xEF\xBB\xBF") name.remove_prefix(3);
  auto it = columnNames().find(reducedName(name));
  return it == columnNames().end() ? C::Unknown : it->second;
}

std::unique_ptr<ContactReader> makeCsvReader(ContactSink& sink, CsvPipeline pipeline) {
  return std::make_unique<CsvReader>(sink, pipeline);
}

}  // namespace maildeck
