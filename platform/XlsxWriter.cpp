/*
 * Writes a workbook held in memory to an xlsx file through libxlsxwriter, converting GBK texts to
 * UTF-8 on the way. WriteXlsx opens the library's workbook on the path WriteThroughTempFile hands
 * it, then fills the sheets in order: columns and rows, merges, cells. One format cache serves all
 * the sheets, because formats belong to the workbook and end with it. The first library error
 * stops the filling, but the workbook is still closed.
 */
#include "platform/XlsxWriter.h"

#include <xlsxwriter.h>

#include <map>

#include "platform/Gbk.h"
#include "platform/SideFile.h"

namespace platform {
namespace {

// A cell text as the file holds it: UTF-8 with LF line breaks.
std::string FileText(std::string_view gbk) {
  std::string text = GbkToUtf8(gbk);
  std::string out;
  out.reserve(text.size());
  // Drops a CR only when an LF follows, so "a\r\nb" becomes "a\nb" while a CR standing alone is
  // kept.
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

// One library format per distinct cell format; the default format is none at all.
class Formats {
 public:
  explicit Formats(lxw_workbook* workbook) : workbook_(workbook) {}

  lxw_format* Of(const CellFormat& format) {
    // A null format means the library's default, so plain cells add nothing to the map or the
    // file.
    if (format == CellFormat{}) return nullptr;
    auto [at, made] = formats_.try_emplace(format, nullptr);
    if (made) at->second = Make(format);
    return at->second;
  }

 private:
  lxw_format* Make(const CellFormat& format) {
    lxw_format* made = workbook_add_format(workbook_);
    const auto line = [](int style) { return style ? LXW_BORDER_THIN : LXW_BORDER_NONE; };
    format_set_left(made, line(format.borders.left));
    format_set_right(made, line(format.borders.right));
    format_set_top(made, line(format.borders.top));
    format_set_bottom(made, line(format.borders.bottom));
    if (format.horizontal == HorizontalAlign::Center) format_set_align(made, LXW_ALIGN_CENTER);
    if (format.vertical == VerticalAlign::Top) format_set_align(made, LXW_ALIGN_VERTICAL_TOP);
    if (format.vertical == VerticalAlign::Center) format_set_align(made, LXW_ALIGN_VERTICAL_CENTER);
    if (!format.font.name.empty()) format_set_font_name(made, GbkToUtf8(format.font.name).c_str());
    if (format.font.bold) format_set_bold(made);
    if (format.font.size > 0) format_set_font_size(made, format.font.size);
    return made;
  }

  // Not owned. The pointers in the map are usable only until this workbook is closed, since
  // closing frees its formats.
  lxw_workbook* workbook_;
  std::map<CellFormat, lxw_format*> formats_;
};

lxw_error WriteSheet(lxw_worksheet* worksheet, const Sheet& sheet, Formats& formats) {
  if (sheet.defaultRowHeight > 0) worksheet_set_default_row(worksheet, sheet.defaultRowHeight, LXW_FALSE);
  for (const auto& [column, look] : sheet.columns) {
    // A negative width means none was set; the call is still made, because it also carries the
    // column's format.
    const double width = look.width < 0 ? LXW_DEF_COL_WIDTH : look.width;
    if (lxw_error e = worksheet_set_column(worksheet, column, column, width, formats.Of(look.format))) return e;
  }
  for (const auto& [row, height] : sheet.rowHeights)
    if (lxw_error e = worksheet_set_row(worksheet, row, height, nullptr)) return e;
  // Merged first: the cells written after them keep their own formats and texts.
  for (const CellRange& range : sheet.merges) {
    // The corner cell's format is given to the whole range, borders included; without a corner
    // cell the range gets the default.
    const SheetCell* corner = sheet.Find(range.firstRow, range.firstColumn);
    if (lxw_error e = worksheet_merge_range(worksheet, range.firstRow, range.firstColumn, range.lastRow,
                                            range.lastColumn, "", corner ? formats.Of(corner->format) : nullptr))
      return e;
  }
  for (const auto& [place, cell] : sheet.cells) {
    const auto [row, column] = place;
    lxw_format* format = formats.Of(cell.format);
    lxw_error e = LXW_NO_ERROR;
    // A number wins over a text in the same cell. A cell with neither is written blank, which the
    // library keeps only when it has a format, such as a border.
    if (cell.number) e = worksheet_write_number(worksheet, row, column, cell.value, format);
    else if (!cell.text.empty()) e = worksheet_write_string(worksheet, row, column, FileText(cell.text).c_str(), format);
    else e = worksheet_write_blank(worksheet, row, column, format);
    if (e) return e;
  }
  return LXW_NO_ERROR;
}

}  // namespace

bool WriteXlsx(const Workbook& workbook, const std::string& winPath, std::string* error) {
  // The library would add a sheet of its own to an empty workbook.
  if (workbook.sheets.empty()) {
    if (error) *error = "a workbook without sheets";
    return false;
  }
  return WriteThroughTempFile(
      winPath,
      [&](const std::string& tempPath) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_FALSE;  // cells come in any order
        lxw_workbook* file = workbook_new_opt(tempPath.c_str(), &options);
        if (!file) {
          if (error) *error = "cannot start the workbook";
          return false;
        }
        Formats formats(file);
        lxw_error failure = LXW_NO_ERROR;
        for (const Sheet& sheet : workbook.sheets) {
          lxw_worksheet* worksheet = workbook_add_worksheet(file, GbkToUtf8(sheet.name).c_str());
          // The library gives null for a name Excel does not take, such as one over 31 characters
          // or one already used. Closing frees the workbook, so this early return needs it too.
          if (!worksheet) {
            if (error) *error = "the sheet name is refused: " + GbkToUtf8(sheet.name);
            workbook_close(file);
            return false;
          }
          failure = WriteSheet(worksheet, sheet, formats);
          if (failure) break;
        }
        const lxw_error closed = workbook_close(file);
        // An error from filling a sheet came first and is the one reported; the result of closing
        // counts only when there was none.
        if (!failure) failure = closed;
        if (failure && error) *error = lxw_strerror(failure);
        return failure == LXW_NO_ERROR;
      },
      error);
}

}  // namespace platform
