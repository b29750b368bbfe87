/*
 * Writes a Workbook as an .xlsx file through libxlsxwriter. WriteXlsx and XlsxBytes both ask
 * RefusedWorkbook first whether the file can hold the content, then have a helper supply a path
 * and run WriteWorkbookFile on it. That function adds the sheets in order and passes each to
 * WriteSheet, which sends page set-up, columns, rows, merged ranges and cells to the library. One
 * Formats object serves the whole file, so sheets share equal formats. Names and texts are GBK in
 * the Workbook and become UTF-8 at the library calls.
 */
#include "platform/documents/XlsxWriter.h"

#include <xlsxwriter.h>

#include <map>

#include "platform/files/SideFile.h"
#include "platform/text/Gbk.h"

namespace platform {
namespace {

// A cell text as the file holds it: UTF-8 with LF line breaks.
std::string FileText(std::string_view gbk) {
  std::string text = GbkToUtf8(gbk);
  std::string out;
  out.reserve(text.size());
  // A CR is dropped only when an LF follows it: "a\r\nb" becomes "a\nb", and a lone CR stays.
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

// One library format per distinct cell format; the default format is none at all.
class Formats {
 public:
  // The formats made here belong to the workbook, which frees them when it is closed, so no
  // pointer from Of may be used after workbook_close.
  explicit Formats(lxw_workbook* workbook) : workbook_(workbook) {}

  lxw_format* Of(const CellFormat& format) {
    if (format == CellFormat{}) return nullptr;
    // A null entry goes in first and is filled only when it is new, so a thousand cells framed
    // alike share one library format.
    auto [at, made] = formats_.try_emplace(format, nullptr);
    if (made) at->second = Make(format);
    return at->second;
  }

 private:
  lxw_format* Make(const CellFormat& format) {
    lxw_format* made = workbook_add_format(workbook_);
    // Borders are either there or not: any style other than 0 is drawn as a thin line.
    const auto line = [](int style) { return style ? LXW_BORDER_THIN : LXW_BORDER_NONE; };
    format_set_left(made, line(format.borders.left));
    format_set_right(made, line(format.borders.right));
    format_set_top(made, line(format.borders.top));
    format_set_bottom(made, line(format.borders.bottom));
    if (format.horizontal == HorizontalAlign::Left) format_set_align(made, LXW_ALIGN_LEFT);
    if (format.horizontal == HorizontalAlign::Center) format_set_align(made, LXW_ALIGN_CENTER);
    if (format.horizontal == HorizontalAlign::Right) format_set_align(made, LXW_ALIGN_RIGHT);
    if (format.vertical == VerticalAlign::Top) format_set_align(made, LXW_ALIGN_VERTICAL_TOP);
    if (format.vertical == VerticalAlign::Center) format_set_align(made, LXW_ALIGN_VERTICAL_CENTER);
    // An empty name, a size of 0 and the automatic colour each leave that property at the
    // library's default. ReadXlsx clears name and size in this way where they match the workbook's
    // own font.
    if (!format.font.name.empty()) format_set_font_name(made, GbkToUtf8(format.font.name).c_str());
    if (format.font.bold) format_set_bold(made);
    if (format.font.size > 0) format_set_font_size(made, format.font.size);
    if (format.font.italic) format_set_italic(made);
    if (format.font.colour != kAutomaticColour) format_set_font_color(made, LibraryColour(format.font.colour));
    if (format.wrap) format_set_text_wrap(made);
    if (format.fill != kAutomaticColour) {
      format_set_pattern(made, LXW_PATTERN_SOLID);
      format_set_bg_color(made, LibraryColour(format.fill));
    }
    return made;
  }

  // The library takes 0 for "no colour", so black has a value of its own.
  static lxw_color_t LibraryColour(int rgb) {
    const auto colour = static_cast<lxw_color_t>(rgb & 0xFFFFFF);
    return colour == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : colour;
  }

  lxw_workbook* workbook_;
  std::map<CellFormat, lxw_format*> formats_;
};

// The narrowing casts rely on RefusedSetUp having run: it limits paper to 0 to 255 and scale to 10
// to 400. A paper number of 256 would otherwise wrap to 0.
void WritePageSetup(lxw_worksheet* worksheet, const Sheet& sheet) {
  const PageSetup& page = sheet.page;
  if (page.paper != PageSetup::kPrinterPaper) worksheet_set_paper(worksheet, static_cast<uint8_t>(page.paper));
  if (page.orientation == PageOrientation::Landscape) worksheet_set_landscape(worksheet);
  worksheet_set_margins(worksheet, page.left, page.right, page.top, page.bottom);
  if (page.centreHorizontally) worksheet_center_horizontally(worksheet);
  if (page.scale != 100) worksheet_set_print_scale(worksheet, static_cast<uint16_t>(page.scale));
}

lxw_error WriteSheet(lxw_worksheet* worksheet, const Sheet& sheet, Formats& formats) {
  WritePageSetup(worksheet, sheet);
  if (sheet.printTitles.Any())
    if (lxw_error e = worksheet_repeat_rows(worksheet, sheet.printTitles.firstRow, sheet.printTitles.lastRow)) return e;
  if (sheet.defaultRowHeight > 0) worksheet_set_default_row(worksheet, sheet.defaultRowHeight, LXW_FALSE);
  for (const auto& [column, look] : sheet.columns) {
    // A negative width means none was given and takes the library's default. A width of 0, as
    // ReadXlsx stores for a hidden column, is passed on as 0.
    const double width = look.width < 0 ? LXW_DEF_COL_WIDTH : look.width;
    if (lxw_error e = worksheet_set_column(worksheet, column, column, width, formats.Of(look.format))) return e;
  }
  for (const auto& [row, height] : sheet.rowHeights)
    if (lxw_error e = worksheet_set_row(worksheet, row, height, nullptr)) return e;
  // Merged first: the cells written after them keep their own formats and texts.
  for (const CellRange& range : sheet.merges) {
    // The library gives every cell of the range the format passed here, so the top left cell's
    // look covers the whole range. If that cell is not stored, the range gets no format.
    const SheetCell* corner = sheet.Find(range.firstRow, range.firstColumn);
    if (lxw_error e = worksheet_merge_range(worksheet, range.firstRow, range.firstColumn, range.lastRow,
                                            range.lastColumn, "", corner ? formats.Of(corner->format) : nullptr))
      return e;
  }
  for (const auto& [place, cell] : sheet.cells) {
    const auto [row, column] = place;
    lxw_format* format = formats.Of(cell.format);
    lxw_error e = LXW_NO_ERROR;
    // A number is written from its value, so a text of "0.10" beside the value 0.1 is not used. A
    // cell with neither number nor text is written for its format alone; the library ignores a
    // blank without one.
    if (cell.number) e = worksheet_write_number(worksheet, row, column, cell.value, format);
    else if (!cell.text.empty()) e = worksheet_write_string(worksheet, row, column, FileText(cell.text).c_str(), format);
    else e = worksheet_write_blank(worksheet, row, column, format);
    if (e) return e;
  }
  return LXW_NO_ERROR;
}

// What the file cannot hold, or nullptr: a spreadsheet shows at least one sheet and
// prints at 10 to 400 per cent.
const char* RefusedSetUp(const Workbook& workbook) {
  // A negative first title row means no titles and passes. With no sheets at all this would stay
  // false and blame hidden sheets, so RefusedWorkbook tests for an empty workbook before calling
  // here.
  bool anyShown = false;
  for (const Sheet& sheet : workbook.sheets) {
    anyShown = anyShown || !sheet.hidden;
    if (sheet.page.scale < 10 || sheet.page.scale > 400) return "a print scale outside 10 to 400 per cent";
    if (sheet.page.paper < 0 || sheet.page.paper > 255) return "an unknown paper size";
    if (sheet.printTitles.firstRow >= 0 && !sheet.printTitles.Any()) return "print title rows backwards";
  }
  return anyShown ? nullptr : "a workbook whose sheets are all hidden";
}

// Writes the workbook's file at the Linux path `path`.
bool WriteWorkbookFile(const Workbook& workbook, const std::string& path, std::string* error) {
  lxw_workbook_options options{};
  options.constant_memory = LXW_FALSE;  // cells come in any order
  lxw_workbook* file = workbook_new_opt(path.c_str(), &options);
  if (!file) {
    if (error) *error = "cannot start the workbook";
    return false;
  }
  Formats formats(file);
  lxw_error failure = LXW_NO_ERROR;
  bool shownOne = false;
  for (const Sheet& sheet : workbook.sheets) {
    lxw_worksheet* worksheet = workbook_add_worksheet(file, GbkToUtf8(sheet.name).c_str());
    // The library returns null for a name it refuses, such as one over 31 characters or one
    // already used. The workbook is closed even so, because closing is what frees it.
    if (!worksheet) {
      if (error) *error = "the sheet name is refused: " + GbkToUtf8(sheet.name);
      workbook_close(file);
      return false;
    }
    // The sheet shown on opening is the first one not hidden; a hidden sheet cannot be it.
    if (sheet.hidden) {
      worksheet_hide(worksheet);
    } else if (!shownOne) {
      worksheet_activate(worksheet);
      worksheet_set_first_sheet(worksheet);
      shownOne = true;
    }
    failure = WriteSheet(worksheet, sheet, formats);
    if (failure) break;
  }
  // Closing writes the file and frees the workbook, so it also runs after a failed sheet. Disk
  // errors tend to appear only here, and an earlier failure is reported in preference to them.
  const lxw_error closed = workbook_close(file);
  if (!failure) failure = closed;
  if (failure && error) *error = lxw_strerror(failure);
  return failure == LXW_NO_ERROR;
}

// Why the workbook cannot be written, or nullptr.
const char* RefusedWorkbook(const Workbook& workbook) {
  // The library would add a sheet of its own to an empty workbook.
  if (workbook.sheets.empty()) return "a workbook without sheets";
  return RefusedSetUp(workbook);
}

}  // namespace

bool WriteXlsx(const Workbook& workbook, const std::string& winPath, std::string* error) {
  // Checked before a path is asked for, so a refused workbook never starts a file.
  if (const char* refused = RefusedWorkbook(workbook)) {
    if (error) *error = refused;
    return false;
  }
  return WriteThroughTempFile(
      winPath, [&](const std::string& path) { return WriteWorkbookFile(workbook, path, error); }, error);
}

std::optional<std::string> XlsxBytes(const Workbook& workbook, std::string* error) {
  if (const char* refused = RefusedWorkbook(workbook)) {
    if (error) *error = refused;
    return std::nullopt;
  }
  std::string bytes;
  // The same writer as for WriteXlsx, with the finished file's content handed back in `bytes`; on
  // failure the caller gets nothing, not a partial file.
  if (!WriteToBytes([&](const std::string& path) { return WriteWorkbookFile(workbook, path, error); }, bytes, error))
    return std::nullopt;
  return bytes;
}

}  // namespace platform
