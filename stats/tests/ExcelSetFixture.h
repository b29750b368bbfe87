#pragma once
// A report set for the workbook export: sub-table 5 with two stub columns and eight
// grid columns under a two-row head whose first row spans two columns, and sub-table
// 6 without stubs (row numbers) and with two appendix cells named in its notes; two
// units with figures. Documents the export opens are recorded instead of shown, and
// the save question is answered with a file in the test's folder.

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/documents/XlsxReader.h"
#include "platform/system/ProgramStart.h"
#include "stats/ExcelText.h"
#include "stats/tests/SetDataFixture.h"

namespace stats::fixtures {

class ExcelSetFixture : public SetDataFixture {
 protected:
  void SetUp() override {
    SetDataFixture::SetUp();
    using platform::Gbk;
    MakeSet({{5, Gbk("离退休干部人数"), 3, 8, 0}, {6, Gbk("经费"), 2, 2, 2}},
            {{1, Gbk("甲单位"), "", ""}, {2, Gbk("乙单位"), "", ""}});
    const std::string heads =
        "━━━━━━┯━━┯━━━━━━━━━┯━━━━┯━━━━┯━━━━┯━━━━┯━━━━┯━━━━\r\n"
        "    项目    │代码│      人  数      │  乙列  │  丙列  │  丁列  │  戊列  │  己列  │  庚列  \r\n"
        "            │    │────┬────│        │        │        │        │        │        \r\n"
        "            │    │   男   │   女   │        │        │        │        │        │        \r\n"
        "──────┼──┼────┼────┼────┼────┼────┼────┼────┼────\r\n"
        "    甲      │ 乙 │   1    │   2    │   3    │   4    │   5    │   6    │   7    │   8    ";
    const std::string stubs =
        "━━━━━━┯━━┯\r\n  离休干部  │ 01 │\r\n──────┼──┤\r\n  退休干部  │ 02 │\r\n──────┼──┤\r\n"
        "  合    计  │ 03 │";
    SetLook(5, heads, stubs, "");
    SetLook(6, "━━┯━━━━┯━━━━\r\n  行│  金额  │  人数  \r\n──┼────┼────\r\n  甲│   1    │   2    ", "",
            "补充资料：离休<1>人，退休<2>人。<3");
    SetCells(1, 5, "12,3,,,,,,8;4,5,,,,,,;16,8,,,,,,8;");
    SetCells(1, 6, "7,;,9.5;\xFF\xFE" + Gbk("年报"), "3,,");
    SetCells(2, 5, "1,,,,,,,;;;");
    zb().First();
    GoTo(data(), 1);
    previousOpener_ = platform::SetDocumentOpener([this](const std::string& path) {
      opened.push_back(path);
      return true;
    });
  }
  void TearDown() override {
    platform::SetDocumentOpener(previousOpener_);
    SetDataFixture::TearDown();
  }

  void SetCells(int unit, int table, const std::string& cells, const std::string& appendix = "") {
    using platform::Gbk;
    GoTo(data(), unit);
    data().Edit();
    data().FieldByName(Gbk("表") + std::to_string(table))->SetAsString(cells);
    if (!appendix.empty()) data().FieldByName(Gbk("附表") + std::to_string(table))->SetAsString(appendix);
    data().Post();
  }

  // Answers the save question with `name` in the test's folder; its Windows form.
  std::string AnswerSave(const std::string& name) {
    dialogs.AnswerFile(folder.Win(name));
    return folder.Win(name);
  }
  platform::Workbook ReadBack(const std::string& name) {
    std::string error;
    std::optional<platform::Workbook> book = platform::ReadXlsx(folder.Win(name), &error);
    EXPECT_TRUE(book) << error;
    if (!book) return {};
    for (const platform::Sheet& sheet : book->sheets) ExpectNoOverlappingMerges(sheet);
    return *book;
  }
  static void ExpectNoOverlappingMerges(const platform::Sheet& sheet) {
    for (size_t a = 0; a < sheet.merges.size(); ++a)
      for (size_t b = a + 1; b < sheet.merges.size(); ++b)
        EXPECT_FALSE(sheet.merges[a].Overlaps(sheet.merges[b])) << Address(sheet.merges[a]) << " " << Address(sheet.merges[b]);
  }

  // "C7" -> the cell; nullptr when the sheet has none there.
  static const platform::SheetCell* At(const platform::Sheet& sheet, const std::string& address) {
    size_t i = 0;
    int column = 0;
    for (; i < address.size() && address[i] >= 'A' && address[i] <= 'Z'; ++i) column = column * 26 + address[i] - 'A' + 1;
    return sheet.Find(std::stoi(address.substr(i)) - 1, column - 1);
  }
  static std::string TextAt(const platform::Sheet& sheet, const std::string& address) {
    const platform::SheetCell* cell = At(sheet, address);
    return cell ? platform::GbkToUtf8(cell->text) : std::string();
  }
  static std::string Address(const platform::CellRange& range) {
    return ExcelColumnName(range.firstColumn) + std::to_string(range.firstRow + 1) + ":" +
           ExcelColumnName(range.lastColumn) + std::to_string(range.lastRow + 1);
  }
  static std::set<std::string> Merges(const platform::Sheet& sheet) {
    std::set<std::string> ranges;
    for (const platform::CellRange& range : sheet.merges) ranges.insert(Address(range));
    return ranges;
  }

  platform::ScriptedDialogService dialogs;
  platform::ScopedDialogService useDialogs_{dialogs};
  std::vector<std::string> opened;

 private:
  platform::DocumentOpener previousOpener_;
};

}  // namespace stats::fixtures
