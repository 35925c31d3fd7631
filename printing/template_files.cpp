#include "printing/sheet_templates.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <pugixml.hpp>
#include <set>

#include "platform/ascii.h"
#include "platform/regular_file.h"

namespace maildeck {

namespace {

constexpr double kInch = 25.4;
constexpr double kPoint = 25.4 / 72;

// The files give some sheets as the same as an equivalent (herma-10801 is
// 4608, which is 4102); more steps than this from an equivalent to its sheet
// are taken for a fault in the files, as a loop is.
constexpr size_t kMaxEquivalentSteps = 8;

// "Avery" and "L7160" make "avery-l7160": lower case, a dash for blanks.
std::string templateName(std::string_view brand, std::string_view part) {
  std::string name;
  for (char c : std::string(brand) + "-" + std::string(part)) {
    name += (c == ' ' || c == '/' || c == '\t') ? '-' : lowerAscii(c);
  }
  return name;
}

// The names an equivalent leads through, from the one it names to the first
// that is in `ends` or is no equivalent of `links` (name to the name it is the
// same as); or why it leads nowhere.
struct EquivalentChain {
  std::vector<std::string> names;
  std::optional<std::string> problem;
};

EquivalentChain followEquivalent(const EquivalentTemplate& e,
                                 const std::map<std::string, std::string>& links,
                                 const std::map<std::string, size_t>& ends) {
  EquivalentChain chain{{e.of}, std::nullopt};
  for (;;) {
    const std::string& at = chain.names.back();
    if (ends.count(at) != 0) return chain;
    if (at == e.name ||
        std::find(chain.names.begin(), chain.names.end() - 1, at) != chain.names.end() - 1) {
      std::string loop = "equivalents in a loop: " + e.name;
      for (const std::string& name : chain.names) loop += ", " + name;
      chain.problem = loop;
      return chain;
    }
    auto link = links.find(at);
    if (link == links.end()) return chain;
    if (chain.names.size() == kMaxEquivalentSteps) {
      chain.problem =
          "a chain of more than " + std::to_string(kMaxEquivalentSteps) + " equivalents";
      return chain;
    }
    chain.names.push_back(link->second);
  }
}

// Each equivalent's name with the name it is the same as; the first of a name
// counts.
std::map<std::string, std::string> equivalentLinks(const std::vector<EquivalentTemplate>& all) {
  std::map<std::string, std::string> links;
  for (const EquivalentTemplate& e : all) links.emplace(e.name, e.of);
  return links;
}

void addEquivalent(SheetTemplate& t, const EquivalentTemplate& e) {
  t.aliases.push_back(e.name);
  t.aliases.push_back(e.part);
}

struct LengthAttr {
  const char* name;
  double* into;
};

// The label's rectangle and its one layout; a message when they cannot be used.
std::optional<std::string> readLabel(const pugi::xml_node& label, SheetTemplate& t) {
  pugi::xml_node layout = label.child("Layout");
  if (!layout) return "no layout";
  for (LengthAttr a : {LengthAttr{"width", &t.labelWidthMm}, {"height", &t.labelHeightMm}}) {
    std::optional<double> v = parseTemplateLength(label.attribute(a.name).value());
    if (!v) return std::string("label ") + a.name + " missing or not a length";
    *a.into = *v;
  }
  for (LengthAttr a : {LengthAttr{"x0", &t.leftMm}, {"y0", &t.topMm}, {"dx", &t.pitchXMm},
                       {"dy", &t.pitchYMm}}) {
    pugi::xml_attribute attr = layout.attribute(a.name);
    if (!attr || *attr.value() == '\0') continue;  // 0 when not given
    std::optional<double> v = parseTemplateLength(attr.value());
    if (!v) return std::string("layout ") + a.name + " not a length";
    *a.into = *v;
  }
  for (const char* count : {"nx", "ny"}) {
    std::string_view text = layout.attribute(count).value();
    int n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) {
      return std::string("layout ") + count + " missing or not a number";
    }
    (count[1] == 'x' ? t.columns : t.rows) = n;
  }
  // A single column or row has no step to the next one.
  if (t.columns == 1 && t.pitchXMm == 0) t.pitchXMm = t.labelWidthMm;
  if (t.rows == 1 && t.pitchYMm == 0) t.pitchYMm = t.labelHeightMm;
  return std::nullopt;
}

}  // namespace

std::optional<double> parseTemplateLength(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end == text.data() || !std::isfinite(value)) return std::nullopt;
  std::string_view unit(end, static_cast<size_t>(text.data() + text.size() - end));
  while (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
  double scale;
  if (unit.empty() || unit == "pt") {
    scale = kPoint;
  } else if (unit == "in") {
    scale = kInch;
  } else if (unit == "mm") {
    scale = 1;
  } else if (unit == "cm") {
    scale = 10;
  } else if (unit == "pc") {
    scale = 12 * kPoint;
  } else {
    return std::nullopt;
  }
  return value * scale;
}

std::vector<PaperSize> readPaperSizes(std::string_view xml) {
  std::vector<PaperSize> papers;
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.data(), xml.size())) return papers;
  for (pugi::xml_node paper : doc.child("Glabels-paper-sizes").children("Paper-size")) {
    std::optional<double> w = parseTemplateLength(paper.attribute("width").value());
    std::optional<double> h = parseTemplateLength(paper.attribute("height").value());
    std::string id = paper.attribute("id").value();
    if (!id.empty() && w && h) papers.push_back({id, *w, *h});
  }
  return papers;
}

TemplateFile readTemplateFile(std::string_view xml, const std::vector<PaperSize>& papers,
                              const std::string& source) {
  TemplateFile file;
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
  if (!parsed) {
    file.refused.push_back(source + ": not a template file (" + parsed.description() + ")");
    return file;
  }
  // The first paper of an id counts.
  std::map<std::string_view, const PaperSize*> paperById;
  for (const PaperSize& paper : papers) paperById.emplace(paper.id, &paper);
  // Equivalents may come before the template they name; they are matched once
  // the whole file is read.
  std::vector<EquivalentTemplate> equivalents;
  std::vector<std::string> leftOut;
  for (pugi::xml_node node : doc.child("Glabels-templates").children("Template")) {
    std::string brand = node.attribute("brand").value();
    std::string part = node.attribute("part").value();
    if (brand.empty() || part.empty()) {
      file.refused.push_back(source + ": a template without brand or part");
      continue;
    }
    std::string name = templateName(brand, part);
    auto refuse = [&](const std::string& why) {
      file.refused.push_back(name + " (" + source + "): " + why);
    };
    if (pugi::xml_attribute equiv = node.attribute("equiv")) {
      equivalents.push_back({name, part, templateName(brand, equiv.value()), source});
      continue;
    }
    SheetTemplate t;
    t.name = name;
    t.aliases.push_back(part);
    t.source = source;
    t.description = node.attribute("_description").value();
    if (t.description.empty()) t.description = node.attribute("description").value();

    std::string size = node.attribute("size").value();
    if (auto paper = paperById.find(size); paper != paperById.end()) {
      t.pageWidthMm = paper->second->widthMm;
      t.pageHeightMm = paper->second->heightMm;
    } else {
      std::optional<double> w = parseTemplateLength(node.attribute("width").value());
      std::optional<double> h = parseTemplateLength(node.attribute("height").value());
      if (!w || !h) {
        refuse(size.empty() || size == "Other" ? "page size missing"
                                               : "paper size " + size + " unknown");
        continue;
      }
      t.pageWidthMm = *w;
      t.pageHeightMm = *h;
    }

    // Labels of other shapes (round, oval, disc) are left out: lines set from
    // a cell's top-left corner would run over their edges. So are sheets of
    // several grids (a CD case's front and back): a sheet here is one grid.
    pugi::xml_node label = node.child("Label-rectangle");
    if (!label || label.next_sibling("Label-rectangle") ||
        label.child("Layout").next_sibling("Layout")) {
      leftOut.push_back(name);
      continue;
    }
    std::optional<std::string> problem = readLabel(label, t);
    if (!problem) problem = sheetTemplateProblem(t);
    if (problem) {
      refuse(*problem);
      leftOut.push_back(name);
      continue;
    }
    file.templates.push_back(std::move(t));
  }
  // An equivalent goes with the sheet at the end of its chain: a sheet left
  // out or refused takes its equivalents with it, unsaid.
  std::map<std::string, size_t> ends;
  for (const std::string& name : leftOut) ends.emplace(name, file.templates.size());
  for (size_t i = 0; i < file.templates.size(); ++i) ends.emplace(file.templates[i].name, i);
  std::map<std::string, std::string> links = equivalentLinks(equivalents);
  for (EquivalentTemplate& e : equivalents) {
    EquivalentChain chain = followEquivalent(e, links, ends);
    auto end = ends.find(chain.names.back());
    if (chain.problem) {
      file.refused.push_back(e.name + " (" + source + "): " + *chain.problem);
    } else if (end == ends.end()) {
      file.elsewhere.push_back(e);
    } else if (end->second < file.templates.size()) {
      addEquivalent(file.templates[end->second], e);
    }
  }
  file.equivalents = std::move(equivalents);
  return file;
}

std::vector<SheetTemplate> loadSheetTemplates(const std::vector<std::string>& folders,
                                              std::vector<std::string>* refused) {
  std::vector<SheetTemplate> all = builtInSheetTemplates();
  std::vector<EquivalentTemplate> elsewhere, equivalents;
  // The names taken so far, in lower case: a name is taken once in any
  // letter case.
  std::set<std::string> taken;
  for (const SheetTemplate& t : all) taken.insert(lowerCase(t.name));
  // A file that is missing is no fault; one that is not a plain file or is
  // too large is not read, and said.
  auto read = [&](const std::filesystem::path& path) -> std::optional<std::string> {
    RegularFileRead file = readRegularFile(path.string(), kTemplateFileMaxBytes);
    if (file.outcome == RegularFileRead::Outcome::Read) return std::move(file.content);
    if (file.outcome != RegularFileRead::Outcome::Missing && refused) {
      refused->push_back(path.string() + ": not read, " + file.reason);
    }
    return std::nullopt;
  };
  for (const std::string& folder : folders) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) continue;
    // Names only: what each one is, readRegularFile finds out.
    std::vector<std::filesystem::path> files;
    for (const auto& entry : it) {
      std::string file = entry.path().filename().string();
      if (file.size() > 14 && file.ends_with("-templates.xml")) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<PaperSize> papers = builtInPaperSizes();
    if (std::optional<std::string> text = read(std::filesystem::path(folder) / "paper-sizes.xml")) {
      std::vector<PaperSize> more = readPaperSizes(*text);
      papers.insert(papers.end(), more.begin(), more.end());
    }
    for (const std::filesystem::path& path : files) {
      std::optional<std::string> text = read(path);
      if (!text) continue;
      TemplateFile file = readTemplateFile(*text, papers, path.filename().string());
      for (SheetTemplate& t : file.templates) {
        if (taken.insert(lowerCase(t.name)).second) all.push_back(std::move(t));
      }
      if (refused) refused->insert(refused->end(), file.refused.begin(), file.refused.end());
      elsewhere.insert(elsewhere.end(), file.elsewhere.begin(), file.elsewhere.end());
      equivalents.insert(equivalents.end(), file.equivalents.begin(), file.equivalents.end());
    }
  }
  // What no file matched within itself is matched with the sheets of all the
  // files, through the equivalents of all of them.
  std::map<std::string, size_t> ends;
  for (size_t i = builtInSheetTemplates().size(); i < all.size(); ++i) ends.emplace(all[i].name, i);
  std::map<std::string, std::string> links = equivalentLinks(equivalents);
  for (const EquivalentTemplate& e : elsewhere) {
    EquivalentChain chain = followEquivalent(e, links, ends);
    auto end = ends.find(chain.names.back());
    if (!chain.problem && end != ends.end()) {
      addEquivalent(all[end->second], e);
    } else if (refused) {
      std::string why;
      if (chain.problem) {
        why = *chain.problem;
      } else {
        for (const std::string& name : chain.names) why += "the same as " + name + ", ";
        why += "which no template file has";
      }
      refused->push_back(e.name + " (" + e.source + "): " + why);
    }
  }
  return all;
}

std::vector<std::string> templateFolders(const char* xdgDataDirs) {
  std::string list = xdgDataDirs != nullptr ? xdgDataDirs : "";
  std::vector<std::string> folders;
  size_t start = 0;
  while (start <= list.size()) {
    size_t colon = list.find(':', start);
    if (colon == std::string::npos) colon = list.size();
    // A relative entry is to be ignored.
    if (colon > start && list[start] == '/') {
      folders.push_back(list.substr(start, colon - start) + "/libglabels-3.0/templates");
    }
    start = colon + 1;
  }
  if (folders.empty()) {
    folders = {"/usr/local/share/libglabels-3.0/templates", "/usr/share/libglabels-3.0/templates"};
  }
  return folders;
}

}  // namespace maildeck
