// The row records of the data dictionary and of the subsystem names, read from and
// written to the databases the set-up step makes.

#include <gtest/gtest.h>

#include <string>

#include "platform/dataset/TField.h"
#include "platform/errors/EDatabaseError.h"
#include "platform/text/Gbk.h"
#include "shell/databases/Ut_functions.h"
#include "shell/databases/Ut_stan.h"
#include "shell/databases/Ut_sysname.h"
#include "shell/tests/InstalledShell.h"

namespace shell {
namespace {

using platform::Gbk;

class DictionaryRows : public ::testing::Test {
 protected:
  // The rows are inserted with plain SQL, so the reading tests do not depend on the writing side
  // of CStan_Rs. They cover a NULL, a trailing blank and a length, 0.1, that binary floating point
  // cannot hold exactly.
  DictionaryRows() {
    shell.Start();
    EXPECT_TRUE(OpenAccessConnection(gDatConnection, shell.exeDir + "data\\TOVU_DAT01.mdb", "", ""));
    EXPECT_TRUE(OpenAccessConnection(gSysConnection, shell.exeDir + "data\\TOVU_SYS.mdb", "", ""));
    gDatConnection->Execute(
        "INSERT INTO stan (fcode, fmode, fname, ftype, flen, fdz, fpict, AMemo, fDefault) "
        "VALUES ('A01001', '3', 'name', 'C', 12.5, 'DZ1', '2', NULL, 'x ')");
    gDatConnection->Execute("INSERT INTO stan (fcode, fmode, flen) VALUES ('A01002', '3', 0.1)");
  }

  // The stan row of the code, read through a CStan_Rs.
  CStan ReadStan(const std::string& code) {
    CStan row;
    CStan_Rs rs;
    rs.SetConnection(gDatConnection);
    rs.SQL().Add("select * from stan where fcode = '" + code + "'");
    // The target record has to be set before the exchange; ExchangeRecord(false) copies the
    // current row into it, ExchangeRecord(true) copies it back into the row.
    rs.Stan = &row;
    rs.Open();
    rs.ExchangeRecord(false);
    return row;
  }

  testing::InstalledShell shell;
};

TEST_F(DictionaryRows, AStanRowIsReadAsItIsAndANullAsEmpty) {
  const CStan row = ReadStan("A01001");
  EXPECT_EQ(row.fmode, "3");
  EXPECT_EQ(row.fname, "name");
  EXPECT_EQ(row.ftype, "C");
  EXPECT_EQ(row.flen, 12.5f);
  EXPECT_EQ(row.fdz, "DZ1");
  EXPECT_EQ(row.fpict, "2");
  EXPECT_EQ(row.AMemo, "");
  EXPECT_EQ(row.fDefault, "x ");
  // A length a 32-bit float cannot hold exactly is rounded to it.
  EXPECT_EQ(ReadStan("A01002").flen, 0.1f);
}

TEST_F(DictionaryRows, AStanRowIsChangedAndWrittenBack) {
  CStan row;
  CStan_Rs rs;
  EXPECT_EQ(rs.TableName, "stan");
  // Starts without a connection, unlike CSysName_Rs, so SetConnection has to come before Open.
  EXPECT_EQ(rs.Connection(), nullptr);
  rs.SetConnection(gDatConnection);
  rs.SQL().Add("select * from stan where fcode = 'A01001'");
  rs.Stan = &row;
  rs.Open();
  rs.ExchangeRecord(false);
  row.fname = Gbk("姓名");
  row.AMemo = Gbk("备注");
  row.flen = 40;
  // The row must be in edit state before the exchange writes to it, and only Post stores the
  // change.
  rs.Edit();
  EXPECT_EQ(rs.ExchangeRecord(true), 0);
  rs.Post();
  rs.Close();

  // Read back through a separate dataset, so the values come from the database and not from rs.
  // The fields left alone must have survived the write.
  const CStan back = ReadStan("A01001");
  EXPECT_EQ(back.fname, Gbk("姓名"));
  EXPECT_EQ(back.AMemo, Gbk("备注"));
  EXPECT_EQ(back.flen, 40.0f);
  EXPECT_EQ(back.fDefault, "x ");
  EXPECT_EQ(back.fdz, "DZ1");

  // A new row through the same exchange keeps 12.5 exactly.
  row.fcode = "A01003";
  row.flen = 12.5f;
  rs.Open();
  rs.Append();
  rs.ExchangeRecord(true);
  rs.Post();
  EXPECT_EQ(ReadStan("A01003").flen, 12.5f);
  EXPECT_EQ(ReadStan("A01003").fname, Gbk("姓名"));
}

// Only the dictionary columns are reset; Text1 and Flag2 stay as set.
TEST_F(DictionaryRows, ClearEmptiesTheRowButNotTheNodePart) {
  CStan row = ReadStan("A01001");
  row.Text1 = "kept";
  row.Flag2 = true;
  row.Clear();
  EXPECT_EQ(row.fcode, "");
  EXPECT_EQ(row.fDefault, "");
  EXPECT_EQ(row.flen, 0.0f);
  EXPECT_EQ(row.Text1, "kept");
  EXPECT_TRUE(row.Flag2);
}

TEST_F(DictionaryRows, AMissingColumnRaisesTheFieldNotFoundError) {
  CStan row;
  CStan_Rs rs;
  rs.SetConnection(gDatConnection);
  // Selects two columns only: the exchange must raise an error for an absent column, not leave its
  // field empty.
  rs.SQL().Add("select fcode, fmode from stan");
  rs.Stan = &row;
  rs.Open();
  EXPECT_THROW(rs.ExchangeRecord(false), platform::EDatabaseError);
}

TEST_F(DictionaryRows, ASubsystemNameRowIsReadChangedAndWrittenBack) {
  CSysName row;
  CSysName_Rs rs;
  EXPECT_EQ(rs.TableName, "TOVU_SysName");
  EXPECT_EQ(rs.Connection(), &shell.data->Connect_DAT);
  // No SQL text is set here; Open works with what CSysName_Rs brings along.
  rs.SysName = &row;
  rs.Open();
  ASSERT_EQ(rs.RecordCount(), 1);
  rs.ExchangeRecord(false);
  EXPECT_EQ(row.NAME, Gbk("子系统01"));
  EXPECT_EQ(row.ANO, "01");
  EXPECT_EQ(row.SC, "0");
  EXPECT_EQ(row.USED, 0);

  CSysName before;
  // A copy taken before the change, against which IsEqual shows whether the row was edited.
  before.Assign(row);
  row.BeforeEdit = &before;
  EXPECT_TRUE(row.IsEqual(before));
  row.NAME = Gbk("离休干部");
  row.USED = 3;
  EXPECT_FALSE(row.IsEqual(before));
  EXPECT_EQ(row.Validate(), 0);
  rs.Edit();
  rs.ExchangeRecord(true);
  rs.Post();
  rs.Close();

  CSysName back;
  // The same dataset is pointed at a second record, so row keeps the written values for the
  // comparison.
  rs.SysName = &back;
  rs.Open();
  rs.ExchangeRecord(false);
  // Equal although row has a BeforeEdit record and back has none.
  EXPECT_TRUE(back.IsEqual(row));
  EXPECT_EQ(back.BeforeEdit, nullptr);
}

TEST(SubsystemNameRecords, CompareWithoutTheirBeforeEditRecord) {
  CSysName a;
  CSysName b;
  a.NAME = b.NAME = "N";
  a.ANO = b.ANO = "02";
  a.BeforeEdit = &b;
  EXPECT_TRUE(a.IsEqual(b));
  b.SC = "0";
  EXPECT_FALSE(a.IsEqual(b));
  // Put back to equal, so that the next difference rests on USED alone.
  b.SC.clear();
  b.USED = 1;
  EXPECT_FALSE(a.IsEqual(b));
  a.Clear();
  EXPECT_EQ(a.NAME, "");
  // Clear empties the columns but leaves the link to the earlier record.
  EXPECT_EQ(a.BeforeEdit, &b);
}

TEST_F(DictionaryRows, ANullUsedReadsAsZero) {
  gSysConnection->Execute("UPDATE TOVU_SysName SET USED = NULL, SC = NULL");
  CSysName row;
  // Preset to other values, so that the zero and the empty text can only come from reading the
  // NULLs.
  row.USED = 7;
  row.SC = "1";
  CSysName_Rs rs;
  rs.SysName = &row;
  rs.Open();
  rs.ExchangeRecord(false);
  EXPECT_EQ(row.USED, 0);
  EXPECT_EQ(row.SC, "");
}

}  // namespace
}  // namespace shell
