/*
 * Turns an .xlsx package into a Workbook. The workbook part gives the sheets in order and the
 * relationships part maps each to its XML part; styles and shared strings are read before the
 * sheets, because cells refer to both by index. Each part is parsed by callbacks that share local
 * state through captures: start tags set it, text is collected, and end tags store what is
 * complete. A sheet that cannot be read makes the whole read fail, with no partial workbook.
 */
#include "platform/XlsxReader.h"

#include <charconv>
#include <cmath>
#include <map>
#include <vector>

#include "platform/Gbk.h"
#include "platform/XmlReader.h"
#include "platform/ZipArchive.h"

namespace platform {
namespace {

constexpr int kRowLimit = 1048576;
constexpr int kColumnLimit = 16384;
// The width in pixels of a digit of the default font, by which widths are stored.
constexpr double kDigitPixels = 7;

std::optional<double> ToDouble(std::string_view text) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<int> ToIndex(std::string_view text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

bool IsTrue(std::string_view value) { return value == "1" || value == "true"; }

// "C12" -> (11, 2); nothing for an address outside a sheet.
std::optional<std::pair<int, int>> CellAddress(std::string_view text) {
  size_t i = 0;
  int column = 0;
  for (; i < text.size() && text[i] >= 'A' && text[i] <= 'Z'; ++i) {
    // Letters count in base 26 without a zero: AB is 1 * 26 + 2 = 28, column index 27. Testing the
    // limit after each letter keeps a long run of letters from overflowing.
    column = column * 26 + (text[i] - 'A' + 1);
    if (column > kColumnLimit) return std::nullopt;
  }
  const std::optional<int> row = ToIndex(text.substr(i));
  if (i == 0 || !row || *row < 1 || *row > kRowLimit) return std::nullopt;
  return std::pair{*row - 1, column - 1};
}

// A single address is a range of one cell, and the corners may come in either order: C3:A1 gives
// rows 0 to 2 and columns 0 to 2.
std::optional<CellRange> RangeAddress(std::string_view text) {
  const size_t colon = text.find(':');
  const auto first = CellAddress(text.substr(0, colon));
  const auto last = colon == std::string_view::npos ? first : CellAddress(text.substr(colon + 1));
  if (!first || !last) return std::nullopt;
  return CellRange{std::min(first->first, last->first), std::min(first->second, last->second),
                   std::max(first->first, last->first), std::max(first->second, last->second)};
}

// The column width a spreadsheet program shows for a stored width.
double ShownWidth(double stored) {
  // A stored 9.140625 is 64 whole pixels; without the 5 that are not digit space, 59 / 7 rounds to
  // 8.43. At 5 pixels or fewer nothing is left, so the width is 0.
  const double pixels = std::trunc((256 * stored + std::trunc(128 / kDigitPixels)) / 256 * kDigitPixels);
  if (pixels <= 5) return 0;
  return std::trunc((pixels - 5) / kDigitPixels * 100 + 0.5) / 100;
}

struct Styles {
  std::vector<CellFormat> cellFormats;  // by style index
  // An empty, malformed or out-of-range index gives the default format rather than an error.
  CellFormat Of(std::string_view index) const {
    const std::optional<int> at = ToIndex(index);
    return at && *at < static_cast<int>(cellFormats.size()) ? cellFormats[*at] : CellFormat{};
  }
};

// The lists are collected first and joined after the parse, so an xf may refer to fonts and
// borders wherever they stand in the file.
Styles ReadStyles(const std::string& xml) {
  std::vector<CellFont> fonts;
  std::vector<CellBorders> borders;
  struct Xf {
    int font = 0, border = 0;
    HorizontalAlign horizontal = HorizontalAlign::General;
    VerticalAlign vertical = VerticalAlign::Bottom;
  };
  std::vector<Xf> xfs;
  std::string section;  // fonts, borders, cellXfs or another list
  XmlHandlers handlers;
  handlers.start = [&](std::string_view name, const XmlAttributes& a) {
    // While the section is cellStyleXfs or dxfs nothing is collected, so their xf, font and border
    // entries do not shift the indexes that cells use.
    if (name == "fonts" || name == "borders" || name == "cellXfs" || name == "cellStyleXfs" || name == "dxfs") {
      section = name;
    } else if (section == "fonts") {
      // Properties apply to the font begun last. A b element without val means bold; a size that
      // cannot be read becomes 0.
      if (name == "font") fonts.emplace_back();
      else if (fonts.empty()) return;
      else if (name == "name") fonts.back().name = Utf8ToGbk(XmlAttribute(a, "val"));
      else if (name == "b") fonts.back().bold = XmlAttribute(a, "val").empty() || IsTrue(XmlAttribute(a, "val"));
      else if (name == "sz") fonts.back().size = ToDouble(XmlAttribute(a, "val")).value_or(0);
    } else if (section == "borders") {
      if (name == "border") borders.emplace_back();
      if (borders.empty()) return;
      const std::string_view style = XmlAttribute(a, "style");
      const int line = !style.empty() && style != "none" ? 1 : 0;
      if (name == "left") borders.back().left = line;
      if (name == "right") borders.back().right = line;
      if (name == "top") borders.back().top = line;
      if (name == "bottom") borders.back().bottom = line;
    } else if (section == "cellXfs") {
      // The position in xfs is the style index of the cells, so an entry is added even when its
      // ids are missing; they count as 0.
      if (name == "xf") xfs.push_back({ToIndex(XmlAttribute(a, "fontId")).value_or(0),
                                       ToIndex(XmlAttribute(a, "borderId")).value_or(0)});
      if (name != "alignment" || xfs.empty()) return;
      if (XmlAttribute(a, "horizontal") == "center") xfs.back().horizontal = HorizontalAlign::Center;
      const std::string_view vertical = XmlAttribute(a, "vertical");
      if (vertical == "top") xfs.back().vertical = VerticalAlign::Top;
      if (vertical == "center") xfs.back().vertical = VerticalAlign::Center;
    }
  };
  handlers.end = [&](std::string_view name) {
    if (name == section) section.clear();
  };
  ParseXml(xml, handlers);

  Styles styles;
  const CellFont base = fonts.empty() ? CellFont{} : fonts.front();
  for (const Xf& xf : xfs) {
    CellFormat format;
    if (xf.border < static_cast<int>(borders.size())) format.borders = borders[xf.border];
    // Font 0 is the workbook's own and leaves the cell's font empty. With a base of size 11, a
    // font of the same name at size 14 keeps only the 14 and its bold flag.
    if (xf.font > 0 && xf.font < static_cast<int>(fonts.size())) {
      // Only what differs from the workbook's own font counts as the cell's font.
      format.font = fonts[xf.font];
      if (format.font.name == base.name) format.font.name.clear();
      if (format.font.size == base.size) format.font.size = 0;
    }
    format.horizontal = xf.horizontal;
    format.vertical = xf.vertical;
    styles.cellFormats.push_back(format);
  }
  return styles;
}

std::vector<std::string> ReadSharedStrings(const std::string& xml) {
  std::vector<std::string> strings;
  std::string current;
  bool inText = false;
  int phonetic = 0;
  XmlHandlers handlers;
  handlers.start = [&](std::string_view name, const XmlAttributes&) {
    if (name == "si") current.clear();
    if (name == "rPh") ++phonetic;
    // Text in phonetic runs (rPh) is a reading aid and not part of the string; the t elements of
    // several rich text runs are joined.
    if (name == "t") inText = phonetic == 0;
  };
  handlers.end = [&](std::string_view name) {
    if (name == "t") inText = false;
    if (name == "rPh") --phonetic;
    // An empty string is stored too, since cells refer to strings by position.
    if (name == "si") strings.push_back(Utf8ToGbk(current));
  };
  handlers.text = [&](std::string_view text) {
    if (inText) current += text;
  };
  ParseXml(xml, handlers);
  return strings;
}

bool ReadSheet(const std::string& xml, const Styles& styles, const std::vector<std::string>& strings, Sheet& sheet,
               std::string* error) {
  int row = -1, column = -1;
  std::string type, text;
  CellFormat format;
  bool inValue = false, inCell = false;
  int phonetic = 0;
  // The callbacks return nothing, so a bad address is noted here and turned into a failure after
  // the parse.
  bool bad = false;
  XmlHandlers handlers;
  handlers.start = [&](std::string_view name, const XmlAttributes& a) {
    if (name == "sheetFormatPr" && IsTrue(XmlAttribute(a, "customHeight"))) {
      sheet.defaultRowHeight = ToDouble(XmlAttribute(a, "defaultRowHeight")).value_or(0);
    } else if (name == "col") {
      const std::optional<int> min = ToIndex(XmlAttribute(a, "min")), max = ToIndex(XmlAttribute(a, "max"));
      // Checked before the loop so that it stays within the sheet's columns; min 2 and max 4 fill
      // indexes 1 to 3.
      if (!min || !max || *min < 1 || *max < *min || *max > kColumnLimit) return void(bad = true);
      const std::optional<double> width = ToDouble(XmlAttribute(a, "width"));
      for (int c = *min - 1; c < *max; ++c) {
        SheetColumn& look = sheet.columns[c];
        look.format = styles.Of(XmlAttribute(a, "style"));
        if (IsTrue(XmlAttribute(a, "hidden"))) look.width = 0;
        else if (width) look.width = ShownWidth(*width);
      }
    } else if (name == "row") {
      const std::optional<int> number = ToIndex(XmlAttribute(a, "r"));
      // A row without a number follows the previous one, and the first is row 0. The column
      // restarts at -1 so that a first cell without an address lands in column 0.
      row = number ? *number - 1 : row + 1;
      column = -1;
      if (row < 0 || row >= kRowLimit) return void(bad = true);
      const std::optional<double> height = ToDouble(XmlAttribute(a, "ht"));
      // Only custom heights that differ from the sheet's default are kept, so sheetFormatPr has to
      // come before the rows, as the format orders it.
      if (height && IsTrue(XmlAttribute(a, "customHeight")) && *height != sheet.defaultRowHeight)
        sheet.rowHeights[row] = *height;
    } else if (name == "c") {
      const std::string_view address = XmlAttribute(a, "r");
      if (address.empty()) {
        ++column;
      } else if (const auto place = CellAddress(address)) {
        std::tie(row, column) = *place;
      } else {
        return void(bad = true);
      }
      // Also catches a cell without an address before the first row, where row is still -1.
      if (row < 0 || column < 0 || column >= kColumnLimit) return void(bad = true);
      type = XmlAttribute(a, "t");
      format = styles.Of(XmlAttribute(a, "s"));
      text.clear();
      inCell = true;
    } else if (name == "rPh") {
      ++phonetic;
    } else if (inCell && (name == "v" || name == "t")) {
      // Formula text is not collected, so a formula cell gives its stored result.
      inValue = phonetic == 0;
    } else if (name == "mergeCell") {
      const std::optional<CellRange> range = RangeAddress(XmlAttribute(a, "ref"));
      if (!range) return void(bad = true);
      sheet.merges.push_back(*range);
    }
  };
  handlers.end = [&](std::string_view name) {
    if (name == "v" || name == "t") inValue = false;
    if (name == "rPh") --phonetic;
    if (name != "c" || !inCell || bad) return;
    inCell = false;
    // Stored directly and not through Cell(), because the format comes from the cell's own style,
    // not its column's.
    SheetCell& cell = sheet.cells[{row, column}];
    cell.format = format;
    if (type == "s") {
      const std::optional<int> index = ToIndex(text);
      if (!index || *index >= static_cast<int>(strings.size())) return void(bad = true);
      cell.text = strings[*index];
    } else if (type.empty() || type == "n") {
      // A formatted cell without a value ends here too: its text is empty, so it is not a number.
      cell.text = text;
      const std::optional<double> value = ToDouble(text);
      cell.number = value.has_value();
      cell.value = value.value_or(0);
    } else {
      // Inline strings, formula strings, booleans and errors keep their raw text, so a true stored
      // as 1 shows as 1. Shared strings were converted when they were read.
      cell.text = Utf8ToGbk(text);
    }
  };
  handlers.text = [&](std::string_view piece) {
    if (inValue) text += piece;
  };
  if (!ParseXml(xml, handlers, error)) return false;
  if (bad && error) *error = "a sheet holds a cell, row, column or range outside the sheet";
  return !bad;
}

struct SheetEntry {
  std::string name, relation;
};

}  // namespace

std::optional<Workbook> ReadXlsx(const std::string& winPath, std::string* error) {
  const auto fail = [error](const char* reason) {
    if (error) *error = reason;
    return std::nullopt;
  };
  const ZipReader package(winPath);
  if (!package.IsOpen()) return fail("not a zip package");
  const std::optional<std::string> book = package.Part("xl/workbook.xml");
  const std::optional<std::string> relations = package.Part("xl/_rels/workbook.xml.rels");
  if (!book || !relations) return fail("no workbook part");

  std::vector<SheetEntry> entries;
  XmlHandlers sheetList;
  sheetList.start = [&](std::string_view name, const XmlAttributes& a) {
    if (name == "sheet")
      entries.push_back({Utf8ToGbk(XmlAttribute(a, "name")), std::string(XmlAttribute(a, "id"))});
  };
  std::map<std::string, std::string> targets;
  XmlHandlers relationList;
  relationList.start = [&](std::string_view name, const XmlAttributes& a) {
    if (name == "Relationship") targets[std::string(XmlAttribute(a, "Id"))] = XmlAttribute(a, "Target");
  };
  if (!ParseXml(*book, sheetList, error) || !ParseXml(*relations, relationList, error)) return std::nullopt;

  const std::optional<std::string> stylesXml = package.Part("xl/styles.xml");
  // Styles and shared strings are both optional parts; without shared strings, a cell that refers
  // to one makes its sheet fail.
  const Styles styles = stylesXml ? ReadStyles(*stylesXml) : Styles{};
  const std::optional<std::string> stringsXml = package.Part("xl/sharedStrings.xml");
  const std::vector<std::string> strings = stringsXml ? ReadSharedStrings(*stringsXml) : std::vector<std::string>{};

  Workbook workbook;
  for (const SheetEntry& entry : entries) {
    const auto target = targets.find(entry.relation);
    if (target == targets.end()) return fail("a sheet without its part");
    const std::string& path = target->second;
    // Targets are relative to xl/ unless they start with a slash: worksheets/sheet1.xml becomes
    // xl/worksheets/sheet1.xml, and /xl/worksheets/sheet1.xml loses only its slash.
    const std::optional<std::string> xml = package.Part(path.starts_with('/') ? path.substr(1) : "xl/" + path);
    if (!xml) return fail("a sheet part is missing or too large");
    Sheet sheet;
    sheet.name = entry.name;
    if (!ReadSheet(*xml, styles, strings, sheet, error)) return std::nullopt;
    workbook.sheets.push_back(std::move(sheet));
  }
  return workbook;
}

}  // namespace platform
