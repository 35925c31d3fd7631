/*
 * Reads vCards from bytes that arrive in pieces and hands each finished card to a sink as a
 * contact. Bytes become physical lines, continued lines are joined into logical ones, and each
 * logical line opens or closes a card or adds a property to the current one. A card is turned into
 * a contact only at its END, when all its properties are known. Trouble within one card is
 * reported to the sink and reading goes on, while an oversized line or card, or input without any
 * card, throws ReadError. finish must follow the last feed, since the last line is still pending
 * then.
 */
#include "exchange/vcard_reader.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "data/record.h"
#include "exchange/category_map.h"
#include "exchange/text.h"
#include "exchange/vcard_values.h"
#include "platform/ascii.h"

namespace maildeck {

namespace {

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && equalsIgnoringCase(s.substr(0, prefix.size()), prefix);
}

struct Param {
  std::string name;  // upper case; empty for a bare 2.1 value such as CELL
  std::string value;
};

struct Property {
  int line = 0;
  std::string name;
  std::vector<Param> params;
  std::string value;  // as written, encoding undone, escapes kept

  // Finds a type in both spellings, bare (TEL;CELL) and named (TEL;TYPE=HOME,PREF). The caller
  // gives typeValue in upper case, as only the card's side is converted.
  bool has(std::string_view typeValue) const {
    for (const Param& p : params) {
      if (!p.name.empty() && p.name != "TYPE") continue;
      for (std::string_view v : splitOutsideQuotes(p.value, ',')) {
        std::string t(v);
        t.erase(std::remove(t.begin(), t.end(), '"'), t.end());
        if (upperCase(t) == typeValue) return true;
      }
    }
    return false;
  }
  // The first parameter of that name counts. A missing one and an empty one both give an empty
  // string.
  std::string param(std::string_view name) const {
    for (const Param& p : params) {
      if (p.name == name) return p.value;
    }
    return "";
  }
  // Takes PREF as a type and also as a parameter with a value, such as PREF=1. The value is not
  // compared, so PREF=1 and PREF=50 rank the same.
  bool preferred() const { return has("PREF") || !param("PREF").empty(); }
};

// An empty badReason means the card is readable so far. `bytes` adds up its property lines for the
// size limit.
struct Card {
  int line = 0;
  std::string version;
  std::vector<Property> props;
  std::string badReason, badDetail;
  size_t bytes = 0;
};

class VcardReader : public ContactReader {
 public:
  explicit VcardReader(ContactSink& sink) : sink_(sink) {}

  // Pieces may end anywhere. The tail without a line break goes to partial_ and is joined with the
  // start of the next piece; a line that lies whole within one piece is passed on without a copy.
  void feed(std::string_view bytes) override {
    size_t pos = 0;
    while (pos < bytes.size()) {
      size_t nl = bytes.find('\n', pos);
      if (nl == std::string_view::npos) {
        partial_.append(bytes.substr(pos));
        if (partial_.size() > kMaxRecordBytes) {
          // The line before is whole unless this one goes on with it.
          if (haveLogical_ && !softBreakBefore() && !folded(partial_)) logicalLine();
          // The line being read is the one after the last whole one.
          throw ReadError(lineNo_ + 1, "a line longer than 64 MB");
        }
        return;
      }
      if (partial_.empty()) {
        physicalLine(bytes.substr(pos, nl - pos));
      } else {
        partial_.append(bytes.substr(pos, nl - pos));
        std::string line = std::move(partial_);
        partial_.clear();
        physicalLine(line);
      }
      pos = nl + 1;
    }
  }

  void fileIsSingleByte() override { singleByteFile_ = true; }

  // The last line may lack its line break, and a logical line is otherwise parsed only when the
  // next one begins, so both are flushed here. Without this a final END:VCARD would never deliver
  // its card.
  void finish() override {
    if (!partial_.empty()) {
      std::string line = std::move(partial_);
      partial_.clear();
      physicalLine(line);
    }
    if (haveLogical_) logicalLine();
    haveLogical_ = false;
    // A card cut off by the end of the input is reported, not passed on in part.
    if (inCard_) {
      sink_.problem(card_.line, "card not ended", "the file ends before its END:VCARD");
      inCard_ = false;
    }
    if (!sawCard_) throw ReadError(1, "no vCard in the file (no BEGIN:VCARD line)");
  }

 private:
  // Holds each line back until the next shows whether it goes on. Only then does logicalLine parse
  // it.
  void physicalLine(std::string_view text) {
    int number = ++lineNo_;
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (number == 1 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    if (haveLogical_) {
      // Tested before folding: after a soft break, a blank at the start of the next line is part
      // of the value and must stay. "=C3=" followed by "=BC" becomes "=C3=BC".
      if (softBreakBefore()) {
        logical_.pop_back();
        append(text);
        return;
      }
      if (folded(text)) {
        // 2.1 folds before the blank, so the blank belongs to the value.
        append(card_.version == "2.1" ? text : text.substr(1));
        return;
      }
      logicalLine();
    }
    logical_.assign(text);
    logicalNumber_ = number;
    haveLogical_ = true;
    size_t colon = logical_.find(':');
    // Looks only ahead of the first colon, so the words QUOTED-PRINTABLE inside a value do not
    // switch on soft breaks. Without a colon the whole line is searched.
    logicalIsQp_ =
        upperCase(std::string_view(logical_).substr(0, colon)).find("QUOTED-PRINTABLE") !=
        std::string::npos;
  }

  // A quoted-printable value whose line ends in = goes on on the next line.
  bool softBreakBefore() const {
    return logicalIsQp_ && !logical_.empty() && logical_.back() == '=';
  }
  // A line that begins with a blank goes on with the line before it.
  static bool folded(std::string_view text) {
    return !text.empty() && (text[0] == ' ' || text[0] == '\t');
  }

  // Checks the joined length, since many short continuation lines could otherwise grow past the
  // limit that feed sets for a single line.
  void append(std::string_view text) {
    logical_.append(text);
    if (logical_.size() > kMaxRecordBytes) {
      throw ReadError(logicalNumber_, "a vCard line longer than 64 MB");
    }
  }

  // Splits a joined line into name, parameters and value. `line` and the pieces cut from it are
  // views into logical_, which must not change until this returns.
  void logicalLine() {
    haveLogical_ = false;
    std::string_view line = logical_;
    if (trimmedView(line).empty()) return;
    std::vector<std::string_view> head;
    size_t colon = std::string_view::npos;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
      // A colon inside a quoted parameter does not end the head: in ADR;LABEL="a:b":;;Street the
      // value starts after the second colon.
      if (line[i] == '"') quoted = !quoted;
      if (line[i] == ':' && !quoted) {
        colon = i;
        break;
      }
    }
    if (colon == std::string_view::npos) {
      // Spoils only the card it stands in; between cards or inside a nested object such a line is
      // passed over.
      if (inCard_ && depth_ == 0)
        markBad("not a vCard line", "line " + std::to_string(logicalNumber_));
      return;
    }
    head = splitOutsideQuotes(line.substr(0, colon), ';');
    std::string name = upperCase(trimmed(head[0]));
    // Drops a group prefix, so ITEM1.TEL is handled as TEL.
    if (size_t dot = name.rfind('.'); dot != std::string::npos) name = name.substr(dot + 1);
    std::string_view value = line.substr(colon + 1);
    // BEGIN and END are handled ahead of the test below because nested objects have to be counted
    // even though their contents are skipped.
    if (name == "BEGIN") {
      beginObject(upperCase(trimmed(value)));
      return;
    }
    if (name == "END") {
      endObject();
      return;
    }
    if (!inCard_ || depth_ > 0) return;  // text between cards, or a card inside a card
    card_.bytes += line.size();
    if (card_.bytes > kMaxRecordBytes) throw ReadError(card_.line, "a vCard longer than 64 MB");
    Property p;
    p.line = logicalNumber_;
    p.name = name;
    for (size_t i = 1; i < head.size(); ++i) {
      std::string_view token = head[i];
      size_t eq = token.find('=');
      Param param;
      if (eq == std::string_view::npos) {
        param.value = trimmed(token);
      } else {
        param.name = upperCase(trimmed(token.substr(0, eq)));
        param.value = trimmed(token.substr(eq + 1));
      }
      p.params.push_back(std::move(param));
    }
    // A value that cannot be read leaves its property out, but the card stays open with its reason
    // noted, so that its END is still paired.
    if (!decode(p, value)) return;
    if (name == "VERSION") card_.version = trimmed(p.value);
    card_.props.push_back(std::move(p));
  }

  // Undoes the value's transfer encoding and character set; false when the
  // card was marked unreadable.
  bool decode(Property& p, std::string_view value) {
    std::string encoding = upperCase(p.param("ENCODING"));
    // A bare 2.1 value such as ;QUOTED-PRINTABLE takes precedence over a named ENCODING parameter.
    for (const Param& param : p.params) {
      if (param.name.empty()) {
        std::string v = upperCase(param.value);
        if (v == "QUOTED-PRINTABLE" || v == "BASE64") encoding = v;
      }
    }
    if (encoding == "BASE64" || encoding == "B") {
      p.value.clear();  // pictures and sounds: nothing a label holds
      return true;
    }
    bool quoted = encoding == "QUOTED-PRINTABLE";
    std::string bytes = quoted ? quotedPrintable(value) : std::string(value);
    std::string charset = upperCase(p.param("CHARSET"));
    charset.erase(std::remove(charset.begin(), charset.end(), '"'), charset.end());
    // In a file read as Windows-1252 the text is UTF-8 already; only the bytes
    // quoted-printable gives are still in a single-byte set.
    if (singleByteFile_ && !quoted) {
      p.value = std::move(bytes);
      return true;
    }
    // The last condition covers quoted-printable in a single-byte file that names no character
    // set. If a set outside this list is named, the bytes must pass the UTF-8 check below.
    if (charset == "ISO-8859-1" || charset == "LATIN1" || charset == "WINDOWS-1252" ||
        charset == "CP1252" || charset == "ISO-8859-15" || (singleByteFile_ && charset.empty())) {
      p.value = fromSingleByte(bytes);
      return true;
    }
    // The reported position counts from 1 within the decoded value, not within the line as
    // written: offset 4 is shown as byte 5.
    if (auto at = invalidUtf8At(bytes)) {
      markBad("invalid UTF-8", "in " + p.name + " on line " + std::to_string(p.line) + " at byte " +
                                   std::to_string(*at + 1));
      return false;
    }
    p.value = std::move(bytes);
    return true;
  }

  // Keeps the first reason and ignores later ones, so a card gives at most one problem however
  // many of its lines are bad.
  void markBad(const std::string& reason, const std::string& detail) {
    if (!card_.badReason.empty()) return;
    card_.badReason = reason;
    card_.badDetail = detail;
  }

  // Inside a card each further BEGIN, even of another vCard, only goes one level deeper; its
  // properties are not mixed into the outer card.
  void beginObject(const std::string& kind) {
    if (inCard_) {
      ++depth_;
      return;
    }
    if (kind != "VCARD") {
      ++otherDepth_;
      return;
    }
    sawCard_ = true;
    inCard_ = true;
    depth_ = 0;
    card_ = Card{};
    // Contacts and problems are reported with the line of the BEGIN.
    card_.line = logicalNumber_;
  }

  // Pairs ENDs with BEGINs by count. Only the END that brings the card back to its own level
  // finishes it, with one of three results: a problem, an empty record or a contact.
  void endObject() {
    if (!inCard_) {
      if (otherDepth_ > 0) --otherDepth_;
      return;
    }
    if (depth_ > 0) {
      --depth_;
      return;
    }
    inCard_ = false;
    if (!card_.badReason.empty()) {
      sink_.problem(card_.line, card_.badReason, card_.badDetail);
      return;
    }
    // Names are taken once per input, from the first readable card that has them, and reach the
    // sink before that card's contact. An otherwise empty card can still supply them.
    if (!namesTaken_) {
      // An export of a set carries its category names on its first card.
      if (const Property* names = first(card_, "X-MAILDECK-CATEGORY-NAMES")) {
        namesTaken_ = true;
        sink_.categoryNames(categoryNamesFrom(unescaped(names->value)));
      }
    }
    Contact c = contactOf(card_);
    if (c.empty()) {
      sink_.emptyRecord(card_.line, "empty card");
      return;
    }
    sink_.contact(c);
  }

  // Builds the contact in a fixed order: name and address or free-style lines, phones, the
  // export's own fields, then the standard ones. Values that find no place are counted in
  // `unused`.
  static Contact contactOf(const Card& card) {
    Contact c;
    c.line = card.line;
    // A card the export wrote carries the label's title; an address label's
    // says which kind it is, and a card with a title that does not is a
    // free-style label's.
    const Property* title = last(card, "X-MAILDECK-TITLE");
    if (title) c.title = rtrim(unescaped(title->value));
    const Property* kind = last(card, "X-MAILDECK-KIND");
    // With a kind, only ADDRESS makes an address label. Without one, a card that has a title is
    // free-style and a card without a title is an address.
    bool address = kind ? upperCase(trimmed(kind->value)) == "ADDRESS" : !title;
    if (!address) {
      c.kind = Contact::Kind::FreeStyle;
      if (const Property* label = first(card, "LABEL"))
        setFreeStyleLines(c, unescaped(label->value));
    } else {
      nameOf(card, c);
      if (std::vector<const Property*> adrs = all(card, "ADR"); !adrs.empty()) {
        // Moves preferred addresses to the front and otherwise keeps the card's order. Of three
        // addresses with the second preferred, the second is used and unused grows by 2.
        std::stable_partition(adrs.begin(), adrs.end(),
                              [](const Property* p) { return p->preferred(); });
        addressOf(*adrs[0], c);
        c.unused += static_cast<int>(adrs.size()) - 1;
      }
    }
    phonesOf(card, c);
    // A separate pass ahead of the standard properties, so that the export's own fields are in
    // place first wherever they stand on the card. If one is repeated, the last value stays.
    for (const Property& p : card.props) {
      const std::string& k = p.name;
      if (k == "X-MAILDECK-DATE1") c.date1 = trimmed(unescaped(p.value));
      if (k == "X-MAILDECK-DATE2") c.date2 = trimmed(unescaped(p.value));
      if (k == "X-MAILDECK-ASSOCIATE") c.associate = trimmed(unescaped(p.value));
      if (k == "X-MAILDECK-CATEGORY-NUMBERS") c.categoryNumbers = categoryNumbersFrom(p.value);
    }
    for (const Property& p : card.props) {
      const std::string& k = p.name;
      if (k == "BDAY") {
        addDate(c, unescaped(p.value), 1);
      } else if (k == "ANNIVERSARY" || k == "X-ANNIVERSARY") {
        addDate(c, unescaped(p.value), 2);
      } else if (k == "NOTE") {
        addNote(c, unescaped(p.value));
      } else if (k == "CATEGORIES") {
        for (const std::string& name : splitEscaped(p.value, ',')) {
          std::string t = trimmed(name);
          if (!t.empty()) c.categories.push_back(t);
        }
      } else if ((k == "X-ASSISTANT" || k == "X-SPOUSE") && c.associate.empty()) {
        // Runs only while associate is empty, so the export's own field wins, and after it the
        // first of these properties that is not blank.
        c.associate = trimmed(unescaped(p.value));
      }
    }
    return c;
  }

  static const Property* first(const Card& card, std::string_view name) {
    for (const Property& p : card.props) {
      if (p.name == name) return &p;
    }
    return nullptr;
  }
  static const Property* last(const Card& card, std::string_view name) {
    const Property* found = nullptr;
    for (const Property& p : card.props) {
      if (p.name == name) found = &p;
    }
    return found;
  }
  static std::vector<const Property*> all(const Card& card, std::string_view name) {
    std::vector<const Property*> found;
    for (const Property& p : card.props) {
      if (p.name == name) found.push_back(&p);
    }
    return found;
  }

  // The name from N, else from FN; the company from ORG, or from FN for a
  // card that stands for an organisation.
  static void nameOf(const Card& card, Contact& c) {
    if (const Property* n = first(card, "N")) {
      std::vector<std::string> parts = splitEscaped(n->value, ';');
      // N may have fewer than five parts; filling up with empty ones makes the indexes below valid
      // for a value such as "Roe".
      parts.resize(5);
      c.lastName.assign(trimmedView(parts[0]));
      c.firstName.assign(trimmedView(parts[1]));
      // Additional names are separated by commas, and only the first is kept: "Q,Lee" gives "Q".
      c.initial = trimmed(splitEscaped(parts[2], ',').front());
    }
    if (const Property* org = first(card, "ORG")) {
      std::vector<std::string> units = splitEscaped(org->value, ';');
      c.company.assign(trimmedView(units[0]));
      for (size_t i = 1; i < units.size(); ++i) {
        if (!trimmedView(units[i]).empty()) ++c.unused;
      }
    }
    bool isOrg = false;
    // If both properties are present, the second in this list decides, as it overwrites isOrg.
    for (const char* kind : {"KIND", "X-ADDRESSBOOKSERVER-KIND"}) {
      if (const Property* k = last(card, kind)) {
        std::string v = upperCase(trimmed(k->value));
        isOrg = v == "ORG" || v == "GROUP";
      }
    }
    const Property* fn = first(card, "FN");
    std::string full = fn ? trimmed(unescaped(fn->value)) : "";
    if (isOrg && c.company.empty()) c.company = full;
    // A name given in N, if only its initial, is the whole name.
    if (c.firstName.empty() && c.lastName.empty() && c.initial.empty() && !isOrg &&
        full != c.company) {
      addFullName(c, full);
    }
  }

  // ADR: post office box; extended address; street; city; region; postal
  // code; country.
  static void addressOf(const Property& adr, Contact& c) {
    std::vector<std::string> parts = splitEscaped(adr.value, ';');
    // Makes all seven parts addressable when the value is shorter.
    parts.resize(7);
    // The street goes first, so the extra parts get only the lines it leaves free. If it fills
    // address1 alone, the extended address takes address2 and the post office box is counted as
    // unused.
    addStreet(c, parts[2]);
    for (const std::string* extra : {&parts[1], &parts[0]}) {
      std::string_view e = trimmedView(*extra);
      if (e.empty()) continue;
      if (c.address1.empty()) {
        c.address1.assign(e);
      } else if (c.address2.empty()) {
        c.address2.assign(e);
      } else {
        ++c.unused;
      }
    }
    c.city.assign(trimmedView(parts[3]));
    c.state.assign(trimmedView(parts[4]));
    c.zipCode.assign(trimmedView(parts[5]));
    // The contact's address has no place for a country, so it is only counted.
    if (!trimmedView(parts[6]).empty()) ++c.unused;
  }

  // Numbers the export wrote say which field they came from; the others fill
  // the free fields, preferred ones first.
  static void phonesOf(const Card& card, Contact& c) {
    std::vector<const Property*> others;
    for (const Property* t : all(card, "TEL")) {
      std::string field = upperCase(t->param("X-MAILDECK-FIELD"));
      if (field == "PHONE1" && c.phone1.empty()) {
        c.phone1 = telephone(t->value);
      } else if (field == "PHONE2" && c.phone2.empty()) {
        c.phone2 = telephone(t->value);
      } else {
        others.push_back(t);
      }
    }
    std::stable_partition(others.begin(), others.end(),
                          [](const Property* p) { return p->preferred(); });
    for (const Property* t : others) addPhone(c, telephone(t->value));
  }

  ContactSink& sink_;
  // The start of a line whose line break has not come yet.
  std::string partial_;
  int lineNo_ = 0;
  // The joined line still open to continuation; it counts only while haveLogical_ is set.
  std::string logical_;
  int logicalNumber_ = 0;
  bool haveLogical_ = false;
  bool logicalIsQp_ = false;
  bool inCard_ = false;
  bool sawCard_ = false;
  // Objects open inside the current card; its own properties are read only at 0.
  int depth_ = 0;
  int otherDepth_ = 0;
  Card card_;
  bool namesTaken_ = false;
  bool singleByteFile_ = false;
};

}  // namespace

// The reader keeps a reference to the sink, so the sink must outlive it.
std::unique_ptr<ContactReader> makeVcardReader(ContactSink& sink) {
  return std::make_unique<VcardReader>(sink);
}

// Skips a byte-order mark and leading blanks, then wants the whole of BEGIN:VCARD in any case. A
// `start` cut off before the end of those words gives false.
bool looksLikeVcard(std::string_view start) {
  if (start.substr(0, 3) == "\xEF\xBB\xBF") start.remove_prefix(3);
  size_t i = 0;
  while (i < start.size() &&
         (start[i] == ' ' || start[i] == '\t' || start[i] == '\r' || start[i] == '\n'))
    ++i;
  return startsWithNoCase(start.substr(i), "BEGIN:VCARD");
}

}  // namespace maildeck
