// Workbooks (XLSX, XLSM) to Markdown: one section per visible worksheet,
// in workbook order, headed by the sheet's name, holding one pipe table of
// the sheet's used range with its first row as the header. Cells show
// their cached values as the cell's number format writes them (shared and
// inline strings, numbers, dates, booleans, errors). Empty rows are left
// out; every cell of the table counts against the item cap.
#include <cstdlib>
#include <map>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert/markdown/block_writer.hpp"
#include "convert/markdown/markdown_text.hpp"
#include "convert/ooxml/number_format.hpp"
#include "convert/ooxml/ooxml_readers.hpp"
#include "convert/sheet/sheet_table.hpp"
#include "convert/xml/xml_stream.hpp"

namespace quillnest::convert {

namespace {

using Node = XmlStream::Node;

// The zero-based column of a cell reference ("C7" is 2); -1 when it has none.
long column_of(std::string_view ref) {
  long col = 0;
  size_t i = 0;
  for (; i < ref.size() && i < 4; ++i) {
    char c = ref[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') break;
    col = col * 26 + (c - 'A' + 1);
  }
  return i == 0 ? -1 : col - 1;
}

// The text of a rich or plain string item (<si>, <is>): its runs' text,
// without the phonetic guides.
std::string string_item(XmlStream& x) {
  std::string out;
  int depth = x.enter();
  while (x.next_within(depth)) {
    if (x.node() != Node::Start) continue;
    if (x.name() == "rPh") x.skip();
    else if (x.name() == "t") out += x.element_text();
  }
  return out;
}

struct Sheet {
  std::string name;
  std::string part;
};

class XlsxReader {
 public:
  explicit XlsxReader(Package& package) : package_(package) {}

  std::string read() {
    std::string workbook = package_.main_part("xl/workbook.xml");
    Relationships rels = package_.relationships(workbook);
    std::vector<Sheet> sheets = read_workbook(workbook, rels);
    if (const Relationship* r = rels.first_of_type("sharedStrings"); r && package_.zip().contains(r->target))
      read_shared_strings(r->target);
    if (const Relationship* r = rels.first_of_type("styles"); r && package_.zip().contains(r->target))
      read_styles(r->target);
    BlockWriter out;
    for (const Sheet& sheet : sheets) {
      budget().check_time();
      SheetTable table(budget());
      read_sheet(sheet.part, table, sheets);
      if (table.empty()) continue;
      RichText name;
      name.add_text(sheet.name);
      out.heading(2, name);
      out.block(table.render());
    }
    return out.finish();
  }

 private:
  Budget& budget() { return package_.budget(); }

  std::vector<Sheet> read_workbook(const std::string& part, const Relationships& rels) {
    std::vector<Sheet> out;
    ZipEntryStream entry = package_.zip().open(part);
    XmlStream x(entry, budget());
    while (x.next()) {
      if (x.node() != Node::Start || x.ns() != Ns::Sheet) continue;
      if (x.name() == "workbookPr") {
        std::string v = x.attribute("date1904");
        date1904_ = v == "1" || v == "true";
      } else if (x.name() == "sheet") {
        std::string state = x.attribute("state");
        const Relationship* r = rels.by_id(x.attribute(Ns::OfficeRel, "id"));
        // Hidden sheets hold what the workbook's author kept out of sight;
        // chart sheets hold no cells.
        if (state == "hidden" || state == "veryHidden" || !r || r->external || r->type != "worksheet") continue;
        out.push_back({x.attribute("name"), r->target});
      }
    }
    return out;
  }

  void read_shared_strings(const std::string& part) {
    ZipEntryStream entry = package_.zip().open(part);
    XmlStream x(entry, budget());
    while (x.next()) {
      if (x.node() != Node::Start || !x.is(Ns::Sheet, "si")) continue;
      budget().add_items(1);
      shared_.push_back(string_item(x));
    }
  }

  void read_styles(const std::string& part) {
    std::map<int, std::string> custom;
    ZipEntryStream entry = package_.zip().open(part);
    XmlStream x(entry, budget());
    bool in_cell_formats = false;
    while (x.next()) {
      if (x.node() == Node::End && x.name() == "cellXfs") in_cell_formats = false;
      if (x.node() != Node::Start || x.ns() != Ns::Sheet) continue;
      if (x.name() == "numFmt") {
        custom[std::atoi(x.attribute("numFmtId").c_str())] = x.attribute("formatCode");
      } else if (x.name() == "cellXfs") {
        in_cell_formats = !x.empty_element();
      } else if (x.name() == "xf" && in_cell_formats) {
        int id = std::atoi(x.attribute("numFmtId").c_str());
        auto it = custom.find(id);
        formats_.push_back(it != custom.end() ? it->second : std::string(builtin_number_format(id)));
        x.skip();
      }
    }
  }

  std::string number_text(const std::string& value, const std::string& style) {
    char* end = nullptr;
    double v = std::strtod(value.c_str(), &end);
    if (!end || *end != '\0' || value.empty()) return value;
    size_t index = style.empty() ? 0 : static_cast<size_t>(std::strtoul(style.c_str(), nullptr, 10));
    std::string_view code = index < formats_.size() ? std::string_view(formats_[index]) : "General";
    return format_number(v, code, date1904_);
  }

  // A cell's hyperlink: an address outside the workbook, or a place in
  // one of its sheets, which the note shows under the sheet's heading.
  void read_link(XmlStream& x, SheetTable& table, const Relationships& rels, const std::vector<Sheet>& sheets) {
    std::string ref = x.attribute("ref");
    long col = column_of(ref);
    size_t digits = ref.find_first_of("0123456789");
    if (col < 0 || digits == std::string::npos) return;
    std::uint64_t row = std::strtoull(ref.c_str() + digits, nullptr, 10);
    std::string target;
    if (const Relationship* r = rels.by_id(x.attribute(Ns::OfficeRel, "id")); r && r->external) {
      target = r->target;
      if (std::string fragment = x.attribute("location"); !fragment.empty()) target += "#" + fragment;
    } else if (std::string location = x.attribute("location"); !location.empty()) {
      std::string name = location.substr(0, location.rfind('!'));
      if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'') name = name.substr(1, name.size() - 2);
      for (const Sheet& s : sheets)
        if (s.name == name) target = "#" + heading_anchor(name);
    }
    if (!target.empty()) table.link(row, static_cast<std::uint64_t>(col), std::move(target));
  }

  void read_sheet(const std::string& part, SheetTable& table, const std::vector<Sheet>& sheets) {
    Relationships rels = package_.relationships(part);
    ZipEntryStream entry = package_.zip().open(part);
    XmlStream x(entry, budget());
    std::uint64_t row = 0;
    long next_col = 0;
    while (x.next()) {
      if (x.node() != Node::Start || x.ns() != Ns::Sheet) continue;
      std::string_view n = x.name();
      if (n == "row") {
        std::string r = x.attribute("r");
        row = r.empty() ? row + 1 : std::strtoull(r.c_str(), nullptr, 10);
        next_col = 0;
        budget().tick();
      } else if (n == "c") {
        long col = column_of(x.attribute("r"));
        if (col < 0) col = next_col;
        next_col = col + 1;
        std::string type = x.attribute("t"), style = x.attribute("s");
        std::string value;
        int depth = x.enter();
        while (x.next_within(depth)) {
          if (x.node() != Node::Start) continue;
          if (x.name() == "v") value = x.element_text();
          else if (x.name() == "is") value = string_item(x);
          else x.skip();
        }
        std::string text = cell_text(type, style, value);
        if (!text.empty()) table.set(row, static_cast<std::uint64_t>(col), text);
      } else if (n == "hyperlink") {
        read_link(x, table, rels, sheets);
      }
    }
  }

  std::string cell_text(const std::string& type, const std::string& style, const std::string& value) {
    if (type == "s") {
      size_t index = std::strtoul(value.c_str(), nullptr, 10);
      return index < shared_.size() ? shared_[index] : std::string();
    }
    if (type == "b") return value == "1" ? "TRUE" : value == "0" ? "FALSE" : value;
    if (type == "inlineStr" || type == "str" || type == "e" || type == "d") return value;
    return number_text(value, style);
  }

  Package& package_;
  bool date1904_ = false;
  std::vector<std::string> shared_;
  std::vector<std::string> formats_;
};

}  // namespace

std::string read_xlsx(Package& package) { return XlsxReader(package).read(); }

}  // namespace quillnest::convert
