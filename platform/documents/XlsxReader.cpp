/*
 * Turns an .xlsx zip package into a Workbook by running an event parser over its XML parts.
 * ReadXlsx first takes the sheet list, print titles and relations, then the styles and shared
 * strings, because cells refer to both by index, and last each sheet's own part through ReadSheet.
 * The parser callbacks share captured local variables, so what an element means depends on flags
 * set by the elements around it. Row and column numbers, from 1 in the file, count from 0 in the
 * result. A sheet that breaks a limit makes the whole workbook unreadable.
 */
#include "platform/documents/XlsxReader.h"

#include <charconv>
#include <cmath>
#include <map>
#include <vector>

#include "platform/documents/XmlReader.h"
#include "platform/documents/ZipArchive.h"
#include "platform/text/Gbk.h"

namespace platform {
namespace {

// A spreadsheet program's grid: where a column range or a print-title row may reach.
constexpr int kRowLimit = 1048576;
constexpr int kColumnLimit = 16384;
// What the suite reads from a sheet: the comparison tool's workbooks, the register
// templates and the workbooks of sub-tables are sheets of the older grid of 65,536
// rows and 256 columns (as .xls files hold them), with at most 262,144 cells that a
// file really stores (a register of 16,384 persons in 16 columns). Column ranges
// reaching beyond the grid are cut at its edge; a cell, row or merged range beyond
// it, or more cells, refuse the sheet.
constexpr int kReadRows = 65536;
constexpr int kReadColumns = 256;
constexpr size_t kReadCells = 262'144;
constexpr size_t kReadMerges = 65536;
// The width in pixels of a digit of the default font, by which widths are stored.
constexpr double kDigitPixels = 7;

// The whole text must be a number: "12.5" gives 12.5, while "12.5pt", " 12" and an empty text give
// nothing. from_chars ignores the locale, so the decimal sign is a point on every machine.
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
  // Letters count in base 26 with A as 1, so "AA1" gives 1 * 26 + 1 = 27, returned as column 26.
  // The limit is tested inside the loop, which stops a long run of letters before the int can
  // overflow.
  size_t i = 0;
  int column = 0;
  for (; i < text.size() && text[i] >= 'A' && text[i] <= 'Z'; ++i) {
    column = column * 26 + (text[i] - 'A' + 1);
    if (column > kColumnLimit) return std::nullopt;
  }
  const std::optional<int> row = ToIndex(text.substr(i));
  if (i == 0 || !row || *row < 1 || *row > kRowLimit) return std::nullopt;
  return std::pair{*row - 1, column - 1};
}

std::optional<CellRange> RangeAddress(std::string_view text) {
  // A lone address is a range of one cell, and the corners may come in any order: "C5:A2" becomes
  // rows 1 to 4 and columns 0 to 2. A caller can thus test the last row and column alone against
  // its limits.
  const size_t colon = text.find(':');
  const auto first = CellAddress(text.substr(0, colon));
  const auto last = colon == std::string_view::npos ? first : CellAddress(text.substr(colon + 1));
  if (!first || !last) return std::nullopt;
  return CellRange{std::min(first->first, last->first), std::min(first->second, last->second),
                   std::max(first->first, last->first), std::max(first->second, last->second)};
}

// The column width a spreadsheet program shows for a stored width.
double ShownWidth(double stored) {
  // The stored width includes padding, so it becomes whole pixels first and then loses 5 of them:
  // 9.140625 gives trunc(2358 / 256 * 7) = 64 pixels, and 59 / 7 is 8.43 characters after
  // rounding. A width of 5 pixels or less comes out as 0.
  const double pixels = std::trunc((256 * stored + std::trunc(128 / kDigitPixels)) / 256 * kDigitPixels);
  if (pixels <= 5) return 0;
  return std::trunc((pixels - 5) / kDigitPixels * 100 + 0.5) / 100;
}

struct Styles {
  std::vector<CellFormat> cellFormats;  // by style index
  // An index that is absent, unreadable or past the list gives the default format; it does not
  // refuse the sheet.
  CellFormat Of(std::string_view index) const {
    const std::optional<int> at = ToIndex(index);
    return at && *at < static_cast<int>(cellFormats.size()) ? cellFormats[*at] : CellFormat{};
  }
};

// "FF1F2E3D" (alpha first) -> 0x1F2E3D; theme and indexed colours count as the
// application's own.
int RgbColour(std::string_view argb) {
  // Six digits are taken as they are and eight lose the two of alpha. Any other length, also that
  // of an absent attribute, gives the automatic colour.
  if (argb.size() == 8) argb.remove_prefix(2);
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(argb.data(), argb.data() + argb.size(), value, 16);
  if (argb.size() != 6 || ec != std::errc() || end != argb.data() + argb.size()) return kAutomaticColour;
  return static_cast<int>(value);
}

HorizontalAlign HorizontalOf(std::string_view name) {
  if (name == "left") return HorizontalAlign::Left;
  if (name == "center") return HorizontalAlign::Center;
  if (name == "right") return HorizontalAlign::Right;
  return HorizontalAlign::General;
}

Styles ReadStyles(const std::string& xml) {
  std::vector<CellFont> fonts;
  std::vector<CellBorders> borders;
  std::vector<int> fills;  // solid background colours
  // One cellXfs entry, holding positions in the three lists above. They are resolved after
  // parsing, when every list is complete.
  struct Xf {
    int font = 0, border = 0, fill = 0;
    HorizontalAlign horizontal = HorizontalAlign::General;
    VerticalAlign vertical = VerticalAlign::Bottom;
    bool wrap = false;
  };
  std::vector<Xf> xfs;
  std::string section;  // fonts, borders, cellXfs or another list
  XmlHandlers handlers;
  handlers.start = [&](std::string_view name, const XmlAttributes& a) {
    // Elements named font, fill, border and xf also occur inside dxfs and cellStyleXfs. Treating
    // those lists as sections of their own keeps their entries out of the vectors, where an extra
    // entry would shift the positions that cells refer to.
    if (name == "fonts" || name == "borders" || name == "fills" || name == "cellXfs" || name == "cellStyleXfs" ||
        name == "dxfs") {
      section = name;
    } else if (section == "fonts") {
      // Properties go to the font opened last. A bare b or i element switches the trait on, and
      // one with val="0" leaves it off.
      if (name == "font") fonts.emplace_back();
      else if (fonts.empty()) return;
      else if (name == "name") fonts.back().name = Utf8ToGbk(XmlAttribute(a, "val"));
      else if (name == "b") fonts.back().bold = XmlAttribute(a, "val").empty() || IsTrue(XmlAttribute(a, "val"));
      else if (name == "sz") fonts.back().size = ToDouble(XmlAttribute(a, "val")).value_or(0);
      else if (name == "i") fonts.back().italic = XmlAttribute(a, "val").empty() || IsTrue(XmlAttribute(a, "val"));
      else if (name == "color") fonts.back().colour = RgbColour(XmlAttribute(a, "rgb"));
    } else if (section == "fills") {
      // A fill starts as automatic. A solid pattern changes it to 0, which lets the fgColor
      // element after it set the real colour; with any other pattern it stays automatic and
      // fgColor is passed over.
      if (name == "fill") fills.push_back(kAutomaticColour);
      else if (fills.empty()) return;
      else if (name == "patternFill") fills.back() = XmlAttribute(a, "patternType") == "solid" ? 0 : kAutomaticColour;
      // A solid fill shows its foreground colour.
      else if (name == "fgColor" && fills.back() != kAutomaticColour) fills.back() = RgbColour(XmlAttribute(a, "rgb"));
    } else if (section == "borders") {
      if (name == "border") borders.emplace_back();
      if (borders.empty()) return;
      const std::string_view style = XmlAttribute(a, "style");
      // Every line style except none counts as 1, so thin, double and dashed lines are not told
      // apart.
      const int line = !style.empty() && style != "none" ? 1 : 0;
      if (name == "left") borders.back().left = line;
      if (name == "right") borders.back().right = line;
      if (name == "top") borders.back().top = line;
      if (name == "bottom") borders.back().bottom = line;
    } else if (section == "cellXfs") {
      // An absent id counts as 0, the first entry of its list. The alignment element is a child of
      // its xf and so completes the entry pushed last.
      if (name == "xf") xfs.push_back({ToIndex(XmlAttribute(a, "fontId")).value_or(0),
                                       ToIndex(XmlAttribute(a, "borderId")).value_or(0),
                                       ToIndex(XmlAttribute(a, "fillId")).value_or(0)});
      if (name != "alignment" || xfs.empty()) return;
      xfs.back().horizontal = HorizontalOf(XmlAttribute(a, "horizontal"));
      xfs.back().wrap = IsTrue(XmlAttribute(a, "wrapText"));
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
    // Font 0 leaves the cell's font at its default. If the base is size 11, a bold font of the
    // same name and size ends up with an empty name, size 0 and bold set, so only the bold remains
    // as a difference.
    if (xf.font > 0 && xf.font < static_cast<int>(fonts.size())) {
      // Only what differs from the workbook's own font counts as the cell's font.
      format.font = fonts[xf.font];
      if (format.font.name == base.name) format.font.name.clear();
      if (format.font.size == base.size) format.font.size = 0;
    }
    if (xf.fill < static_cast<int>(fills.size())) format.fill = fills[xf.fill];
    format.wrap = xf.wrap;
    format.horizontal = xf.horizontal;
    format.vertical = xf.vertical;
    // One format per xf, in file order, because a cell's s attribute is a position in this list.
    styles.cellFormats.push_back(format);
  }
  return styles;
}

// Collects each si element as one string, joining the t texts of its formatted runs: "ab" and "c"
// give "abc". Text under rPh, the phonetic reading of a word, is left out. An empty si is pushed
// too, since cells refer to strings by position.
std::vector<std::string> ReadSharedStrings(const std::string& xml) {
  std::vector<std::string> strings;
  std::string current;
  bool inText = false;
  int phonetic = 0;
  XmlHandlers handlers;
  handlers.start = [&](std::string_view name, const XmlAttributes&) {
    if (name == "si") current.clear();
    if (name == "rPh") ++phonetic;
    if (name == "t") inText = phonetic == 0;
  };
  handlers.end = [&](std::string_view name) {
    if (name == "t") inText = false;
    if (name == "rPh") --phonetic;
    if (name == "si") strings.push_back(Utf8ToGbk(current));
  };
  handlers.text = [&](std::string_view text) {
    if (inText) current += text;
  };
  ParseXml(xml, handlers);
  return strings;
}

// Fills `sheet` from one sheet part. The start callback remembers a cell's place, type and format,
// the text callback gathers its value, and the end callback stores the cell once the value is
// complete. A broken rule sets `bad`, after which no further cell is stored and the result is
// false, though `sheet` may already be partly filled.
bool ReadSheet(const std::string& xml, const Styles& styles, const std::vector<std::string>& strings, Sheet& sheet,
               std::string* error) {
  int row = -1, column = -1;
  std::string type, text;
  CellFormat format;
  bool inValue = false, inCell = false;
  int phonetic = 0;
  bool bad = false;
  int columnsDescribed = 0;  // the last column of the column ranges so far, from 1
  XmlHandlers handlers;
  handlers.start = [&](std::string_view name, const XmlAttributes& a) {
    if (bad) return;  // the sheet is refused: nothing more of it is worth reading
    // The default height counts only when marked as custom. The element stands before the rows, so
    // the default is known when row heights are compared with it.
    if (name == "sheetFormatPr" && IsTrue(XmlAttribute(a, "customHeight"))) {
      sheet.defaultRowHeight = ToDouble(XmlAttribute(a, "defaultRowHeight")).value_or(0);
    } else if (name == "col") {
      // Column ranges come in ascending order without overlapping, so each column of
      // the grid is described once at most.
      const std::optional<int> min = ToIndex(XmlAttribute(a, "min")), max = ToIndex(XmlAttribute(a, "max"));
      if (!min || !max || *min <= columnsDescribed || *max < *min || *max > kColumnLimit) return void(bad = true);
      columnsDescribed = *max;
      SheetColumn look;
      look.format = styles.Of(XmlAttribute(a, "style"));
      const std::optional<double> width = ToDouble(XmlAttribute(a, "width"));
      // Hidden wins over any stored width and is kept as width 0. Without a readable width the
      // column keeps SheetColumn's own default.
      if (IsTrue(XmlAttribute(a, "hidden"))) look.width = 0;
      else if (width) look.width = ShownWidth(*width);
      // A range from 3 to 16384 fills columns 2 to 255: its end is cut at the read grid.
      for (int c = *min - 1; c < std::min(*max, kReadColumns); ++c) sheet.columns[c] = look;
    } else if (name == "row") {
      const std::optional<int> number = ToIndex(XmlAttribute(a, "r"));
      // A row without a number follows the one before it, and number 0 gives row -1, which is
      // refused. The column goes back to -1 so that a first cell without an address lands in
      // column 0.
      row = number ? *number - 1 : row + 1;
      column = -1;
      if (row < 0 || row >= kReadRows) return void(bad = true);
      const std::optional<double> height = ToDouble(XmlAttribute(a, "ht"));
      // Only a custom height that differs from the sheet's default is stored.
      if (height && IsTrue(XmlAttribute(a, "customHeight")) && *height != sheet.defaultRowHeight)
        sheet.rowHeights[row] = *height;
    } else if (name == "c") {
      const std::string_view address = XmlAttribute(a, "r");
      if (address.empty()) {
        ++column;
      } else if (const auto place = CellAddress(address)) {
        // The address sets the row as well as the column, so it overrides the row element around
        // it, and cells without an address count on from there.
        std::tie(row, column) = *place;
      } else {
        return void(bad = true);
      }
      // CellAddress accepts the full grid, so the smaller read grid is tested here: "IV65536"
      // passes and "IW1" is refused.
      if (row < 0 || row >= kReadRows || column < 0 || column >= kReadColumns) return void(bad = true);
      type = XmlAttribute(a, "t");
      format = styles.Of(XmlAttribute(a, "s"));
      text.clear();
      inCell = true;
    } else if (name == "rPh") {
      ++phonetic;
    } else if (inCell && (name == "v" || name == "t")) {
      // Only v, the stored value, and t, inline text, are gathered; the formula itself in f is
      // not. Phonetic text is skipped as in the shared strings.
      inValue = phonetic == 0;
    } else if (name == "pageMargins") {
      // A margin that is absent or unreadable keeps the value the page set-up began with.
      sheet.page.left = ToDouble(XmlAttribute(a, "left")).value_or(sheet.page.left);
      sheet.page.right = ToDouble(XmlAttribute(a, "right")).value_or(sheet.page.right);
      sheet.page.top = ToDouble(XmlAttribute(a, "top")).value_or(sheet.page.top);
      sheet.page.bottom = ToDouble(XmlAttribute(a, "bottom")).value_or(sheet.page.bottom);
    } else if (name == "pageSetup") {
      // Values out of range are replaced and do not refuse the sheet: a paper number above 255
      // becomes the printer's paper, and a scale of 500 becomes 100. WriteXlsx checks the same
      // upper limits before writing.
      const int paper = ToIndex(XmlAttribute(a, "paperSize")).value_or(PageSetup::kPrinterPaper);
      sheet.page.paper = paper <= 255 ? paper : PageSetup::kPrinterPaper;
      const int scale = ToIndex(XmlAttribute(a, "scale")).value_or(100);
      sheet.page.scale = scale >= 10 && scale <= 400 ? scale : 100;
      if (XmlAttribute(a, "orientation") == "landscape") sheet.page.orientation = PageOrientation::Landscape;
    } else if (name == "printOptions") {
      sheet.page.centreHorizontally = IsTrue(XmlAttribute(a, "horizontalCentered"));
    } else if (name == "mergeCell") {
      const std::optional<CellRange> range = RangeAddress(XmlAttribute(a, "ref"));
      if (!range || range->lastRow >= kReadRows || range->lastColumn >= kReadColumns ||
          sheet.merges.size() >= kReadMerges)
        return void(bad = true);
      sheet.merges.push_back(*range);
    }
  };
  handlers.end = [&](std::string_view name) {
    if (name == "v" || name == "t") inValue = false;
    if (name == "rPh") --phonetic;
    if (name != "c" || !inCell || bad) return;
    inCell = false;
    // The limit counts stored places: once there are 262,144, a new one refuses the sheet, while a
    // repeated address goes to the entry it already has. Cells without a value are stored too, for
    // their format.
    if (sheet.cells.size() >= kReadCells && !sheet.cells.contains({row, column})) return void(bad = true);
    SheetCell& cell = sheet.cells[{row, column}];
    cell.format = format;
    if (type == "s") {
      // The value is a position in the shared strings. An empty one refuses the sheet just as one
      // past the end does.
      const std::optional<int> index = ToIndex(text);
      if (!index || *index >= static_cast<int>(strings.size())) return void(bad = true);
      cell.text = strings[*index];
    } else if (type.empty() || type == "n") {
      // The digits stay as text beside the parsed value. A cell with no value, or with one that is
      // not a number, gets number false and value 0.
      cell.text = text;
      const std::optional<double> value = ToDouble(text);
      cell.number = value.has_value();
      cell.value = value.value_or(0);
    } else {
      // Formula strings, inline texts, errors and booleans arrive here, so a true boolean is kept
      // as the text "1".
      cell.text = Utf8ToGbk(text);
    }
  };
  handlers.text = [&](std::string_view piece) {
    if (inValue) text += piece;
  };
  if (!ParseXml(xml, handlers, error)) return false;
  if (bad && error) *error = "a sheet holds a cell, row, column or range outside the sheet, or too many cells";
  return !bad;
}

// What the workbook part says of a sheet before its own part is read. `relation` is the id that
// leads to that part through the relations.
struct SheetEntry {
  std::string name, relation;
  bool hidden = false;
  PrintTitleRows printTitles;
};

// The rows of a print-titles name ("'Sheet'!$1:$4", maybe after columns "Sheet!$A:$B,").
PrintTitleRows TitleRows(std::string_view reference) {
  PrintTitleRows rows;
  // For "Sheet!$A:$B,Sheet!$1:$4" the first part is cut to "$A:$B" and skipped, as "A" is no
  // number; the second gives rows 0 to 3. A comma inside a quoted sheet name does no harm: the
  // piece before it has no colon, and the piece after it still ends in "!$1:$4". If several parts
  // name rows, the last one counts.
  while (!reference.empty()) {
    const size_t comma = reference.find(',');
    std::string_view part = reference.substr(0, comma);
    reference = comma == std::string_view::npos ? std::string_view() : reference.substr(comma + 1);
    const size_t bang = part.rfind('!');
    if (bang != std::string_view::npos) part.remove_prefix(bang + 1);
    const size_t colon = part.find(':');
    if (colon == std::string_view::npos || !part.starts_with('$')) continue;
    std::string_view last = part.substr(colon + 1);
    if (last.starts_with('$')) last.remove_prefix(1);
    const std::optional<int> first = ToIndex(part.substr(1, colon - 1)), end = ToIndex(last);
    if (first && end && *first >= 1 && *first <= *end && *end <= kRowLimit) rows = {*first - 1, *end - 1};
  }
  return rows;
}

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
  std::optional<int> titlesOf;  // the sheet of the print-titles name being read
  std::string titles;
  std::vector<std::pair<int, std::string>> titleNames;
  XmlHandlers sheetList;
  sheetList.start = [&](std::string_view name, const XmlAttributes& a) {
    if (name == "sheet") {
      entries.push_back({Utf8ToGbk(XmlAttribute(a, "name")), std::string(XmlAttribute(a, "id"))});
      entries.back().hidden = XmlAttribute(a, "state") == "hidden" || XmlAttribute(a, "state") == "veryHidden";
    } else if (name == "definedName" && XmlAttribute(a, "name") == "_xlnm.Print_Titles") {
      // localSheetId is the position in the sheet list, from 0. A name without it leaves titlesOf
      // empty, so its text is passed over.
      titlesOf = ToIndex(XmlAttribute(a, "localSheetId"));
      titles.clear();
    }
  };
  sheetList.text = [&](std::string_view piece) {
    // The parser may deliver one text in several pieces, so they are joined until the end tag.
    if (titlesOf) titles += piece;
  };
  sheetList.end = [&](std::string_view name) {
    if (name == "definedName" && titlesOf) titleNames.emplace_back(*titlesOf, titles);
    if (name == "definedName") titlesOf.reset();
  };
  std::map<std::string, std::string> targets;
  XmlHandlers relationList;
  relationList.start = [&](std::string_view name, const XmlAttributes& a) {
    if (name == "Relationship") targets[std::string(XmlAttribute(a, "Id"))] = XmlAttribute(a, "Target");
  };
  if (!ParseXml(*book, sheetList, error) || !ParseXml(*relations, relationList, error)) return std::nullopt;
  // Done after parsing, when the number of sheets is known; a name for a position past the end is
  // ignored.
  for (const auto& [sheet, reference] : titleNames)
    if (sheet < static_cast<int>(entries.size())) entries[sheet].printTitles = TitleRows(reference);

  // Both parts are optional. Without styles every cell takes the default format; without shared
  // strings, a cell that refers to one refuses its sheet.
  const std::optional<std::string> stylesXml = package.Part("xl/styles.xml");
  const Styles styles = stylesXml ? ReadStyles(*stylesXml) : Styles{};
  const std::optional<std::string> stringsXml = package.Part("xl/sharedStrings.xml");
  const std::vector<std::string> strings = stringsXml ? ReadSharedStrings(*stringsXml) : std::vector<std::string>{};

  Workbook workbook;
  for (const SheetEntry& entry : entries) {
    const auto target = targets.find(entry.relation);
    if (target == targets.end()) return fail("a sheet without its part");
    const std::string& path = target->second;
    // Targets are relative to the xl folder unless they begin with a slash:
    // "worksheets/sheet1.xml" and "/xl/worksheets/sheet1.xml" both lead to
    // "xl/worksheets/sheet1.xml".
    const std::optional<std::string> xml = package.Part(path.starts_with('/') ? path.substr(1) : "xl/" + path);
    if (!xml) return fail("a sheet part is missing or too large");
    Sheet sheet;
    sheet.name = entry.name;
    sheet.hidden = entry.hidden;
    sheet.printTitles = entry.printTitles;
    if (!ReadSheet(*xml, styles, strings, sheet, error)) return std::nullopt;
    workbook.sheets.push_back(std::move(sheet));
  }
  return workbook;
}

}  // namespace platform
