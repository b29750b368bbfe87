/*
 * Checks which people the import takes from a subsystem database and how their codes become
 * register texts. The fixture creates the tables A51 and A61; a test fills one with raw rows, runs
 * the statement for a register kind, LX reading A51 and TX reading A61, and compares the converted
 * values in the order the statement returns them. The closing message is tested apart, without a
 * database.
 */
#include "tools/cover_register/PersonImport.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/access/AccessFile.h"
#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "tools/common/CDataOperate.h"
#include "tools/common/CGlobalVariant.h"

using namespace tools;
using namespace tools::cover_register;
using platform::Gbk;

namespace {

// A subsystem database with the two information sets, every column text.
class PersonImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::access::CreateAccessDatabase(folder_.Win("TOVU_DAT01.mdb"));
    conn_.SetLoginPrompt(false);
    conn_.SetConnectionString(AccessConnectionString(folder_.Win("TOVU_DAT01.mdb")));
    // The inserts below name no columns, so their values follow this order; moving a column here
    // shifts the data in them.
    conn_.Execute(
        "Create Table A51 (A5101 Varchar(40), A5102 Varchar(4), A5105 Varchar(20), A5128 Varchar(20), A5122 "
        "Varchar(20), A5162 Varchar(20), A5135A Varchar(80), A5155A Varchar(80), A5164 Varchar(4), A5166 "
        "Varchar(20), A5198 Varchar(4), A5182 Varchar(4), A5183 Varchar(4))");
    // The order differs from A51: the post A6155A and the rank A6158 come before the unit A6135A.
    conn_.Execute(
        "Create Table A61 (A6101 Varchar(40), A6102 Varchar(4), A6105 Varchar(20), A6128 Varchar(20), A6122 "
        "Varchar(20), A6162 Varchar(20), A6155A Varchar(80), A6158 Varchar(8), A6135A Varchar(80), A6142 "
        "Varchar(8), A6198 Varchar(4), A6182 Varchar(4), A6183P Varchar(4))");
  }
  // Register column -> value of every imported row, in the statement's order.
  std::vector<std::map<std::string, std::string>> Imported(RegisterKind kind) {
    // Runs the real statement and passes its current record to ImportedValues, so selection, order
    // and conversion are tested together. The keys are GBK column names, and the tests look them
    // up with at(), which throws when a column was not delivered.
    auto query = CDataOperate::OpenQuery(&conn_, PersonImportStatement(kind));
    std::vector<std::map<std::string, std::string>> rows;
    for (query->First(); !query->Eof(); query->Next()) {
      std::map<std::string, std::string> row;
      for (const auto& [column, value] : ImportedValues(kind, *query)) row[column] = value;
      rows.push_back(row);
    }
    return rows;
  }

  platform::TempTestFolder folder_;
  platform::access::TADOConnection conn_;
};

TEST_F(PersonImportTest, RetiredCadresOfProvincialRank) {
  conn_.Execute(Gbk("Insert Into A51 Values ('甲', '1', '1920.01', '1938.05', '1939.01', '1982.01', '某局', '局长', "
                    "'13', '1990.01', '1', '51', '0')"));
  // No post: the unit stays. Unknown sex code copied, empty "in Beijing" gives 否.
  conn_.Execute(Gbk("Insert Into A51 Values ('乙', '9', '', '', '', '', '某厅', Null, '12', '', '', '51', '0')"));
  // The mirror of the row before: with a Null unit the post stands alone, so the joined text is
  // 顾问.
  conn_.Execute(Gbk("Insert Into A51 Values ('丙', '2', '', '', '', '', Null, '顾问', '15', '', '2', '51', '0')"));
  // Not selected: treatment outside 11-15, another set code, or marked 1 in A5183.
  conn_.Execute(Gbk("Insert Into A51 Values ('丁', '1', '', '', '', '', '', '', '16', '', '', '51', '0')"));
  // This row and the next each fail on one condition only, with treatment 11 valid in both: here
  // the set code is 52, there A5183 is 1.
  conn_.Execute(Gbk("Insert Into A51 Values ('戊', '1', '', '', '', '', '', '', '11', '', '', '52', '0')"));
  conn_.Execute(Gbk("Insert Into A51 Values ('己', '1', '', '', '', '', '', '', '11', '', '', '51', '1')"));
  const auto rows = Imported(RegisterKind::LX);
  // The rows are indexed below, so a wrong count has to end the test here.
  ASSERT_EQ(rows.size(), 3u);
  const auto at = [&](size_t i, const char* column) { return rows[i].at(Gbk(column)); };
  // Ordered by the treatment code: 12, 13, 15.
  EXPECT_EQ(at(0, "姓名"), Gbk("乙"));
  // Sex codes 1 and 2 become 男 and 女, while the unknown 9 passes through unchanged.
  EXPECT_EQ(at(0, "性别"), "9");
  EXPECT_EQ(at(0, "离休时工作单位及职务"), Gbk("某厅"));
  EXPECT_EQ(at(0, "现享受待遇"), Gbk("正省(部)级单项待遇"));
  EXPECT_EQ(at(0, "是否在京"), Gbk("否"));
  EXPECT_EQ(at(1, "姓名"), Gbk("甲"));
  EXPECT_EQ(at(1, "性别"), Gbk("男"));
  EXPECT_EQ(at(1, "出生年月"), "1920.01");
  EXPECT_EQ(at(1, "参加革命工作时间"), "1938.05");
  EXPECT_EQ(at(1, "入党时间"), "1939.01");
  EXPECT_EQ(at(1, "离休时间"), "1982.01");
  // Unit and post are joined without a separator: 某局 and 局长 give 某局局长.
  EXPECT_EQ(at(1, "离休时工作单位及职务"), Gbk("某局局长"));
  EXPECT_EQ(at(1, "现享受待遇"), Gbk("副省部级待遇"));
  EXPECT_EQ(at(1, "待遇批准时间"), "1990.01");
  EXPECT_EQ(at(1, "是否在京"), Gbk("是"));
  EXPECT_EQ(at(2, "性别"), Gbk("女"));
  EXPECT_EQ(at(2, "离休时工作单位及职务"), Gbk("顾问"));
  EXPECT_EQ(at(2, "现享受待遇"), Gbk("副省部级医疗待遇"));
  // Code 2 gives 否, as the empty code did for the first row; code 1 gave 是.
  EXPECT_EQ(at(2, "是否在京"), Gbk("否"));
}

TEST_F(PersonImportTest, RetiredCadresByRankAndUnitKind) {
  struct Case {
    const char* name;
    const char* rank;
    const char* unitKind;
    const char* rankText;
    const char* unitKindText;
  };
  // In the statement's order (rank codes compared as texts).
  const Case cases[] = {
      {"甲", "0111", "4xx", "总理", "事业单位"},   {"乙", "0112", "1", "副总理", "机关"},
      {"丙", "0121", "5", "正省部级", "企业"},     {"丁", "0122", "9", "副省部级", "9"},
      {"戊", "0122", "", "副省部级", ""},
  };
  // The name goes through Gbk because it is Chinese; the plain literals are ASCII, which has the
  // same bytes in GBK.
  for (const Case& c : cases)
    conn_.Execute(Gbk("Insert Into A61 Values ('") + Gbk(c.name) + "', '1', '', '', '', '', 'p', '" + c.rank +
                  "', 'u', '" + c.unitKind + "', '1', '55', '0')");
  // These three must stay out, one reason each: rank 0123, set code 56, and 1 in A6183P.
  conn_.Execute(Gbk("Insert Into A61 Values ('己', '1', '', '', '', '', '', '0123', '', '', '', '55', '0')"));
  conn_.Execute(Gbk("Insert Into A61 Values ('庚', '1', '', '', '', '', '', '0121', '', '', '', '56', '0')"));
  conn_.Execute(Gbk("Insert Into A61 Values ('辛', '1', '', '', '', '', '', '0121', '', '', '', '55', '1')"));
  const auto rows = Imported(RegisterKind::TX);
  // Guards the loop, which uses one index for both the rows and the cases.
  ASSERT_EQ(rows.size(), std::size(cases));
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].at(Gbk("姓名")), Gbk(cases[i].name));
    EXPECT_EQ(rows[i].at(Gbk("级别")), Gbk(cases[i].rankText));
    EXPECT_EQ(rows[i].at(Gbk("单位性质")), Gbk(cases[i].unitKindText));
    EXPECT_EQ(rows[i].at(Gbk("职务")), "p");
    EXPECT_EQ(rows[i].at(Gbk("单位名称")), "u");
  }
}

// The request to correct the approval numbers needs both the LX register and a count above zero:
// LX with 0 rows and TX with 3 get the plain count alone.
TEST(PersonImportMessageTest, TheHintFollowsOnlyImportedLxRows) {
  EXPECT_EQ(PersonImportMessage(RegisterKind::LX, 0), Gbk("操作已完成！共从库中读取到0条记录"));
  EXPECT_EQ(PersonImportMessage(RegisterKind::LX, 3),
            Gbk("操作已完成！共从库中读取到3条记录\r\n\r\n请修改待遇批准文号"));
  EXPECT_EQ(PersonImportMessage(RegisterKind::TX, 3), Gbk("操作已完成！共从库中读取到3条记录"));
}

}  // namespace
