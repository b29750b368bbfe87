#pragma once
// Report set "1" with printable sub-tables: box-drawn heads over columns eight bytes
// wide, a stub per row, and the units' cells stored as the entry form stores them; a
// page renderer over the main window's tables and its own grids.

#include <memory>
#include <string>
#include <vector>

#include "platform/dataset/TField.h"
#include "platform/text/Gbk.h"
#include "stats/DatawhText.h"
#include "stats/PageRenderer.h"
#include "stats/RecordingCanvas.h"
#include "stats/SubTableGrids.h"
#include "stats/SubTableRecord.h"
#include "stats/tests/SetDataFixture.h"

namespace stats::fixtures {

// A sub-table as printing sees it; heads and stubs are made from the sizes unless
// given.
struct PrintedTable {
  int number = 1;
  std::string title;      // UTF-8
  int rows = 2, columns = 2, appendixColumns = 0;
  int pageRows = 0, pageColumns = 0;
  std::string firstHeadLine = "2005年,第一表";  // UTF-8; the date and the number
  std::string notes;      // UTF-8
  std::vector<int> blankAfterRows;  // rows (from 0) whose stub rule ends in "┤"
  bool twoColumnStubs = false;      // a name and a line number, as analysis systems have
};

// A unit's stored figures of one sub-table.
struct StoredCells {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> appendix;
  std::string remark;  // UTF-8
};

// 宾栏 of a table: the first line, a top rule, a line of column names and a line of
// column numbers, over a stub ten bytes wide (twelve with its bar; eighteen for two
// stub columns).
inline std::string PrintedHeads(const PrintedTable& table) {
  const std::string stubTop = table.twoColumnStubs ? "━━━━━┯━━┯" : "━━━━━┯";
  const std::string stubName = table.twoColumnStubs ? "  项  目  │代码│" : "  项  目  │";
  const std::string stubNumber = table.twoColumnStubs ? "    甲    │ 乙 │" : "    甲    │";
  std::string top = stubTop, names = stubName, numbers = stubNumber;
  for (int column = 1; column <= table.columns; ++column) {
    const bool last = column == table.columns;
    top += last ? "━━━━" : "━━━━┯";
    const std::string name = platform::GbkToUtf8(FitToWidth(platform::Gbk(" 列" + std::to_string(column)), 8));
    const std::string number = platform::GbkToUtf8(FitToWidth("   " + std::to_string(column), 8));
    names += name + (last ? "" : "│");
    numbers += number + (last ? "" : "│");
  }
  return platform::Gbk(table.firstHeadLine + "\r\n" + top + "\r\n" + names + "\r\n" + numbers);
}

// 主栏 of a table: the rule under the head, the rows with rules between them, and the
// bottom rule.
inline std::string PrintedStubs(const PrintedTable& table) {
  const std::string first = table.twoColumnStubs ? "─────┼──┼" : "─────┼";
  const std::string rule = table.twoColumnStubs ? "─────┼──┼" : "─────┼";
  const std::string openRule = table.twoColumnStubs ? "  ────┼──┤" : "  ────┤";
  const std::string bottom = table.twoColumnStubs ? "━━━━━┷━━┷" : "━━━━━┷";
  std::string text = first;
  for (int row = 1; row <= table.rows; ++row) {
    const std::string name = platform::GbkToUtf8(FitToWidth(platform::Gbk("  行" + std::to_string(row)), 10));
    const std::string code = platform::GbkToUtf8(FitToWidth(std::to_string(row), 4));
    text += "\r\n" + name + "│" + (table.twoColumnStubs ? code + "│" : "");
    if (row == table.rows) break;
    bool open = false;
    for (int blank : table.blankAfterRows) open = open || blank == row - 1;
    text += "\r\n" + (open ? openRule : rule);
  }
  return platform::Gbk(text + "\r\n" + bottom);
}

class PageRendererFixture : public SetDataFixture {
 protected:
  void SetUp() override {
    SetDataFixture::SetUp();
    renderer_ = std::make_unique<PageRenderer>(Main(), grids);
  }
  void TearDown() override {
    renderer_.reset();
    SetDataFixture::TearDown();
  }

  PageRenderer& Renderer() { return *renderer_; }
  PageLayoutState& State() { return renderer_->state; }

  // Defines the tables and the units (all selected).
  void MakePrintedSet(const std::vector<PrintedTable>& tables, const std::vector<UnitRow>& units) {
    using platform::Gbk;
    std::vector<SubTableDefinition> definitions;
    for (const PrintedTable& table : tables)
      definitions.push_back({table.number, Gbk(table.title), table.rows, table.columns, table.appendixColumns});
    MakeSet(definitions, units);
    for (const PrintedTable& table : tables) {
      GoTo(zb(), table.number);
      zb().Edit();
      zb().FieldByName(Gbk("宾栏"))->SetAsString(PrintedHeads(table));
      zb().FieldByName(Gbk("主栏"))->SetAsString(PrintedStubs(table));
      zb().FieldByName(Gbk("注释"))->SetAsString(Gbk(table.notes));
      zb().FieldByName(Gbk("页行数"))->SetAsInteger(table.pageRows);
      zb().FieldByName(Gbk("页栏数"))->SetAsInteger(table.pageColumns);
      zb().Post();
    }
  }

  // Stores a unit's figures of a sub-table as the entry form saves them.
  void Store(int unit, int table, const StoredCells& cells) {
    GoTo(data(), unit);
    GoTo(zb(), table);
    SubTableGrids stored;
    my_svld(data(), zb(), false, stored);
    for (size_t row = 0; row < cells.rows.size(); ++row)
      for (size_t column = 0; column < cells.rows[row].size(); ++column)
        stored.StringGrid1.Cells(static_cast<int>(column), static_cast<int>(row)) = cells.rows[row][column];
    for (size_t column = 0; column < cells.appendix.size(); ++column)
      stored.StringGrid2.Cells(static_cast<int>(column), 1) = cells.appendix[column];
    stored.remark = platform::Gbk(cells.remark);
    my_svld(data(), zb(), true, stored);
  }

  // Only the units chosen print (the selection form filters the table).
  void SelectUnits(const std::string& filter) {
    data().SetFilterText(filter);
    data().SetFiltered(true);
  }

  // The pages of a whole run, as texts (UTF-8), drawn on `canvas`.
  std::vector<std::string> RunPages(PageCanvas& canvas, bool toPreview = true) {
    std::vector<std::string> pages;
    Renderer().BeginRun();
    for (int page = 0; page < 100; ++page) {
      const bool done = Renderer().NeedData(canvas, toPreview);
      pages.push_back(platform::GbkToUtf8(Renderer().LastPage().text));
      headings.push_back(platform::GbkToUtf8(State().Heading));
      if (done) break;
    }
    return pages;
  }
  std::vector<std::string> RunPages() {
    RecordingCanvas canvas;
    return RunPages(canvas);
  }

  SubTableGrids grids;
  std::vector<std::string> headings;  // UTF-8, one per page of the last run

 private:
  std::unique_ptr<PageRenderer> renderer_;
};

}  // namespace stats::fixtures
