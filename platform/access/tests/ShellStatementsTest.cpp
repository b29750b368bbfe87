// The literal statements the information-management shell and its maintenance
// dialogs run on their Access databases, each prepared and run on a scratch database
// made with the shell's own table definitions.

#include <gtest/gtest.h>

#include "platform/access/tests/AccessFixture.h"
#include "platform/text/Gbk.h"

namespace platform::access::testing {
namespace {

// The table-definition catalogue, written as the shell builds its statements.
const char* const kCatalogue[] = {
    "CREATE TABLE CXJG (FCXJG_NAME varchar(50), FAUTONO INT IDENTITY(1,1), FNAME varchar(6), DNAME varchar(20), "
    "WIDTH decimal(3), XH decimal(2), DM varchar(3), USERNAME varchar(10), REM varchar(20), EXP varchar(40), "
    "PRIMARY KEY(FCXJG_NAME,FAUTONO))",
    "CREATE TABLE CXJG_MASTER (FCXJG_NAME varchar(50), XH INTEGER, FAUTONO INT IDENTITY(1,1), FMEMO TEXT, "
    "PRIMARY KEY(FCXJG_NAME))",
    "CREATE TABLE CXTJ (FCXTJ_NAME varchar(50), FAUTONO INT IDENTITY(1,1), FNAME varchar(6), DNAME varchar(4), "
    "LOP varchar(3), COP INTEGER, VALUE1 varchar(20), VALUE2 varchar(20), FLEN INTEGER, USENAME varchar(10), "
    "REM varchar(30), PRIMARY KEY(FCXTJ_NAME,FAUTONO))",
    "CREATE TABLE CXTJ_MASTER (FCXTJ_NAME varchar(50), XH INTEGER, FAUTONO INTEGER, FMEMO TEXT, PRIMARY KEY(FCXTJ_NAME))",
    "CREATE TABLE DZ1 (NAME varchar(16), DDZ varchar(16), SDZ varchar(12), PRIMARY KEY(NAME))",
    "CREATE TABLE DZLIST (NAME varchar(8), HZMS varchar(30), NOLEN decimal(2), DZLEN decimal(2), JCLEN decimal(2), "
    "PRIMARY KEY(NAME))",
    "CREATE TABLE PIC (FHINT varchar(40), FNAME varchar(10), FROW decimal(3), FCOL decimal(3), FLEN decimal(5), "
    "FDZ varchar(10), FTYPE varchar(1), PRIMARY KEY(FHINT,FNAME))",
    "CREATE TABLE SBDW (NAME varchar(40), SG decimal, DISKNUM decimal, SYSLabel varchar(5), TovuVersion Varchar(10), "
    "PRIMARY KEY(NAME))",
    "CREATE TABLE SBGS (FAUTONO INT IDENTITY(1,1), FNO integer, FMODE varchar(1), DNAME varchar(14), SNAME varchar(10), "
    "EXP varchar(30), PRIMARY KEY(FAUTONO))",
    "CREATE TABLE SBGS_MASTER (FAUTONO Integer, FXH Integer, FSBGS_NAME varchar(60), FMEMO varchar(60), Ftype varchar(2), "
    "PRIMARY KEY(FAUTONO))",
    "CREATE TABLE STAN (FCODE varchar(7), FMODE varchar(1), FNAME varchar(40), FTYPE varchar(1), FLEN decimal(5,1), "
    "FDZ varchar(15), FPICT varchar(2), AMEMO TEXT, FDefault varchar(40), PRIMARY KEY(FCODE))",
    "CREATE TABLE STANV (FDBF varchar(4), FCODE varchar(6), FNAME varchar(40), PRIMARY KEY(FDBF,FCODE))",
    "CREATE TABLE TOVU_SysName (NAME varchar(16), ANO varchar(2), SC varchar(1), USED decimal(3), PRIMARY KEY(NAME))",
    "CREATE TABLE TBLIST (FNO int, FNAME varchar(40), USERNAME varchar(10), BTM varchar(50), STB TEXT, ITEM TEXT, "
    "LPP INTEGER, PMODE varchar(3), FONT TEXT, RD TEXT, TBBS Image, PRIMARY KEY(FNO))",
    "CREATE TABLE USER1 (NAME varchar(11), PASSW varchar(11), FNO varchar(11), EXP varchar(60), PRIMARY KEY(NAME))",
    "CREATE TABLE XHTJ (FNO decimal(4), FMODE varchar(1), REMARK varchar(30), FD1 varchar(10), OP1 varchar(1), "
    "VAL1 varchar(16), FD2 varchar(10), OP2 varchar(1), VAL2 varchar(16), PRIMARY KEY(FNO))",
    "CREATE TABLE XHK (FNO decimal(4), FTYPE varchar(1), FNAME varchar(30), FF1 varchar(10), FS1 varchar(2), "
    "VAL11 varchar(16), VAL12 varchar(16), FF2 varchar(10), FS2 varchar(2), VAL21 varchar(16), VAL22 varchar(16), "
    "TJ varchar(254), PRIMARY KEY(FNO))",
    "CREATE TABLE ZHGS (FAUTONO INT IDENTITY(1,1), FNO decimal(2), FMODE varchar(1), DNAME varchar(10), DDZ varchar(8), "
    "SNAME varchar(20), SDZ varchar(8), EXP varchar(30), PRIMARY KEY(FAUTONO))",
    "CREATE TABLE ZHGS_MASTER (FAUTONO Integer, FXH Integer, FZHGS_NAME varchar(30), FMEMO varchar(60), "
    "PRIMARY KEY(FAUTONO))",
    "CREATE TABLE TJLIST (FNO varChar(6), FNAME varChar(40), FTJBS image, FTJHTJ TEXT, FTJLTJ TEXT, FTJAithmetic TEXT, "
    "PRIMARY KEY(FNO))",
    "CREATE TABLE UNITDICT (FCODE varChar(30), XH INTEGER, FMODE varChar(1), DZ varChar(20), FCAPTION varChar(40), "
    "PRIMARY KEY(FCODE))",
    "CREATE TABLE CutList (Cut_NAME VARCHAR(40), Cut_Describe VARCHAR(40), JRNum INTEGER, Cut_Where TEXT, "
    "PRIMARY KEY(Cut_NAME))",
    "CREATE TABLE XLS (FAUTONO INT IDENTITY(1,1), FNO int, FDate varChar(10), FNAME varChar(50), FFILE image, "
    "UserGroupName varChar(50), PRIMARY KEY(FAUTONO))",
    "CREATE TABLE XLS_MASTER (FAUTONO INT IDENTITY(1,1), FNO int, FTEMPLATENAME varChar(50), PMODE varChar(3), "
    "PRIMARY KEY(FAUTONO))",
    " CREATE TABLE  BackupRcd              \r\n (                                    \r\n"
    "    bckpDataType  varChar(30),        \r\n    FAUTONO INT IDENTITY(1,1),        \r\n"
    "    bckpDate      varChar(15),        \r\n    bckpSize          Integer,        \r\n"
    "    bckpPath     varChar(200),        \r\n    PRIMARY KEY(bckpDataType,FAUTONO) \r\n"
    " )                                    \r\n",
};

// The tables the installation provides, with the columns the statements use.
const char* const kInstalled[] = {
    "CREATE TABLE TOVU (FKeyName varchar(20), FKeyValue varchar(100))",
    "CREATE TABLE TOVU_Log (FAUTONO INT IDENTITY(1,1), FType INTEGER, Login_Name varchar(20), Operate_Date varchar(8), "
    "Operate_Time varchar(8), Operate_module varchar(50), Identity_Value varchar(50), Operate_DB varchar(20), "
    "Operate_Set varchar(20), Operate_Field varchar(20), Value_BeforeOperate varchar(100), "
    "Value_AfterOperate varchar(100), FMemo varchar(100))",
    "CREATE TABLE TOVU_User (Login_Name varchar(20), User_Password varchar(20), CurrentSubSys varchar(10))",
    "CREATE TABLE Tovu_UserGroup (Group_name varchar(20), Group_MenuRunRight TEXT, Group_SubSysRight_Store image, "
    "Group_RcdRight_Store image)",
    "CREATE TABLE A01 (A0000 varchar(10), A0199 image)",
    "CREATE TABLE A05 (A0000 varchar(10), XH INTEGER)",
    "CREATE TABLE Cut1 (A0000 varchar(10))",
};

// Creates every table of both lists and then a few rows whose number and values the expected
// counts below depend on. The constructor runs again for each test, so one test may drop Cut1 or
// alter TOVU_Log without the others noticing. A table name may stand in only one of the two lists,
// in whatever case, since both are created in the same database.
class ShellStatements : public AccessFixture {
 protected:
  ShellStatements() {
    for (const char* sql : kCatalogue) connection.Execute(sql);
    for (const char* sql : kInstalled) connection.Execute(sql);
    // The names are in small letters although the table was created as STAN with FCODE, FMODE and
    // FNAME, so each insert also relies on names matching without case.
    connection.Execute("INSERT INTO stan (fcode, fmode, fname) VALUES ('A01', '2', 'basic')");
    connection.Execute("INSERT INTO stan (fcode, fmode, fname) VALUES ('A05', '2', 'jobs')");
    // The second letter V is what the conditions with mid(fcode,2,1)<>'V' filter out. Three rows
    // have fmode '2', and without this one two are left.
    connection.Execute("INSERT INTO stan (fcode, fmode, fname) VALUES ('AV1', '2', 'virtual')");
    // The only row with an fpict. In the others it is null, and a comparison with null is not
    // true, so fpict>='1' finds this row alone.
    connection.Execute("INSERT INTO stan (fcode, fmode, fname, fpict) VALUES ('A0101', '3', 'name', '1')");
    // ANO '01' is chosen to complete a joined text: 'TOVU_DAT'+ANO gives TOVU_DAT01, which the
    // select on TOVU_SysName looks for.
    connection.Execute("INSERT INTO TOVU_SysName (NAME, ANO, SC, USED) VALUES ('first', '01', '1', 1)");
    connection.Execute("INSERT INTO CutList (Cut_NAME) VALUES ('Cut1')");
  }
  // Counts the rows of the result, not a value in it. An aggregate without GROUP BY therefore
  // counts as 1 even over an empty table.
  int Rows(const std::string& sql) {
    auto query = Query(sql);
    query->Open();
    return query->RecordCount();
  }
};

TEST_F(ShellStatements, SelectsOpen) {
  struct Case {
    // Leading blanks, trailing blanks and line breaks inside the texts are part of the case and
    // must get through the translation unharmed.
    std::string sql;
    int rows;
  } cases[] = {
      {"Select * From TOVU", 0},
      {" Select fcode,fpict from stan    \r\n  Where fpict>='1' ", 1},
      {"Select * From Tovu_Log ", 0},
      {" Select * From TOVU_Log Where FAUTONO is NULL", 0},
      {"Select * From Tovu_Log Where FautoNo Is NULL", 0},
      {"select * from stan where fcode='A01'", 1},
      {"  Select Count(fcode) As iMax from stan where fmode='2' \r\n  And mid(fcode,2,1)<>'V'                ", 1},
      {"  Select * from stan where fmode='2'      \r\n  And mid(fcode,2,1)<>'V'  ", 2},
      {"Select * From CutList", 1},
      {"Select A0199 from A01", 0},
      {"Select Name From TOVU_SysName Where 'TOVU_DAT'+ANO ='TOVU_DAT01'", 1},
      {"Select * From TOVU_User Where Login_Name = 'SA'", 0},
      {"Select Login_name,User_Password From Tovu_User Where Login_name = 'SA'", 0},
      {"Select Group_name,Group_MenuRunRight from Tovu_UserGroup Where Group_name = 'g'", 0},
      {"Select Group_SubSysRight_Store From Tovu_UserGroup\r\n Where Group_name = 'g'", 0},
      {"Select Group_RcdRight_Store From Tovu_UserGroup\r\n Where Group_name = 'g'", 0},
      {"Select * From Stan", 4},
      {"Select * from TOVU_SysName", 1},
      {" Select * From TJList ", 0},
      {" Select Max(CInt(FNO)) As FNO From TJList ", 1},
      {"Select * From DzList ", 0},
      {" Select * From Stan Where fcode Like 'A01%' \r\n And fmode = '3'", 1},
      {"Select A01.A0000 From A01,A05 Where (A01.A0000 = A05.A0000)", 0},
  };
  // The counts follow from the constructor's rows. Select * From Stan gives all 4; Like 'A01%'
  // matches A01 and A0101, and fmode '3' leaves only the latter. Count(fcode) gives one row, as
  // does Max(CInt(FNO)) over the empty TJLIST, where CInt has no row to convert. The join of A01
  // and A05 gives none, because both are empty.
  for (const Case& c : cases) EXPECT_EQ(Rows(c.sql), c.rows) << c.sql;
}

TEST_F(ShellStatements, CommandsRun) {
  connection.Execute("Alter Table TOVU_Log Add Machine_Name Varchar(50) NULL");
  // Expecting 0 rows still proves the column was added: a select that names an unknown column
  // would fail to open.
  EXPECT_EQ(Rows("Select Machine_Name From TOVU_Log"), 0);
  connection.Execute("delete from A05");
  connection.Execute(" Delete From DzList ");
  connection.Execute("Drop Table Cut1");
  // Dropping the table Cut1 leaves its entry in CutList alone, so the constructor's one row is
  // still there and the returned count of deleted rows is 1.
  EXPECT_EQ(connection.Execute(" Delete From CutList "), 1);
  // TJLIST is empty, so only the acceptance of Jet's Delete * with a condition is tested here, not
  // a count.
  connection.Execute("Delete * From TJList Where FNO <> '0'");
}

// The log writer's way: open the table without rows, then all of it, append one row.
TEST_F(ShellStatements, LogRowsAreAppendedThroughTheLogQuery) {
  // The installed definition of TOVU_Log has no Machine_Name, and the loop below sets that field,
  // so the column must exist before the query is opened.
  connection.Execute("Alter Table TOVU_Log Add Machine_Name Varchar(50) NULL");
  // FAUTONO is an IDENTITY column that the database numbers itself, so no stored row has a null
  // there and the query opens with its fields but without rows.
  auto log = Query("Select * From Tovu_Log Where FautoNo Is NULL");
  log->Open();
  EXPECT_TRUE(log->IsEmpty());
  // Two turns, so that a row is appended once to an empty table and once to a table that already
  // holds one.
  for (int i = 0; i < 2; ++i) {
    // The same query object is used throughout. On the first turn it is still open on the select
    // without rows when its text is replaced; on the second it was closed at the end of the loop.
    log->SQL().SetText("Select * From Tovu_Log ");
    log->Open();
    log->Append();
    log->FieldByName("FType")->SetAsInteger(0);
    log->FieldByName("Login_Name")->SetAsString("SA");
    log->FieldByName("Machine_Name")->SetAsString("pc");
    log->FieldByName("Operate_module")->SetAsString(Gbk("数据备份"));
    log->Post();
    // Read straight after the post, without opening the query again: the number the database gave
    // the new row must already show in the field, 1 on the first turn and 2 on the second.
    EXPECT_EQ(log->FieldByName("FAUTONO")->AsInteger(), i + 1);
    log->Close();
  }
  // Asks the database through a separate statement, so the second row is known to be stored and
  // not merely shown by the log query.
  EXPECT_EQ(Scalar("Select Max(FAUTONO) From TOVU_Log"), "2");
}

// The global-variant object's way of writing TOVU: edit and post each row in turn.
TEST_F(ShellStatements, KeyValueRowsAreWrittenRowByRow) {
  for (const char* key : {"SysName", "UserUnit", "Other"})
    connection.Execute(std::string("INSERT INTO TOVU VALUES ('") + key + "', 'old')");
  auto query = Query("Select * From TOVU");
  query->Open();
  // Next steps on from the row just posted, so Post must keep the cursor where it is. If it moved,
  // a row would be skipped or written twice.
  for (; !query->Eof(); query->Next()) {
    query->Edit();
    const std::string key = query->FieldByName("FKeyName")->AsString();
    // The row Other goes through Edit and Post with no field set. Such a post must neither fail
    // nor change the row, which the last check confirms by finding 'old'.
    if (key != "Other") query->FieldByName("FKeyValue")->SetAsString(key + Gbk("值"));
    query->Post();
  }
  query->Close();
  // The key was stored as UserUnit and is looked up in small letters, since texts compare without
  // case. The value keeps its capitals, because it was built from the key as read from the row.
  EXPECT_EQ(Scalar("Select FKeyValue From TOVU Where FKeyName = 'userunit'"), "UserUnit" + Gbk("值"));
  EXPECT_EQ(Scalar("Select FKeyValue From TOVU Where FKeyName = 'Other'"), "old");
}

// The tools' statements with names in GBK (no trail byte may split a name).
TEST_F(ShellStatements, ToolStatementsWithGbkNames) {
  const std::string cover = Gbk("封面信息"), set = Gbk("套表编号"), unit = Gbk("填报单位代码");
  const std::string reg = Gbk("离休省级干部登记表"), number = Gbk("自动编号"), order = Gbk("序号");
  connection.Execute("CREATE TABLE " + cover + " (" + set + " varchar(10), " + unit + " varchar(10))");
  connection.Execute("INSERT INTO " + cover + " VALUES ('2', '10')");
  connection.Execute("INSERT INTO " + cover + " VALUES ('10', '3')");
  // Has '0' as its first value, which the condition below excludes, so two of the three rows
  // remain.
  connection.Execute("INSERT INTO " + cover + " VALUES ('0', '1')");
  // The columns are texts, where '10' would sort before '2'. CLng makes the order numeric, so the
  // row with 2 comes first.
  auto query = Query("Select * From " + cover + " Where " + set + "<>'' and " + set + "<>'0' Order By CLng(" + set +
                     "), CLng(" + unit + ")");
  query->Open();
  // An ASSERT, because the next check reads the first row and makes sense only if the expected
  // rows are there.
  ASSERT_EQ(query->RecordCount(), 2);
  EXPECT_EQ(query->FieldByName(set)->AsString(), "2");
  connection.Execute("CREATE TABLE " + reg + " (" + number + " INT IDENTITY(1,1), " + order + " INTEGER, A varchar(4))");
  // The order values 0, 1 and 2 get the automatic numbers 1, 2 and 3. Sorted by order descending,
  // the first row is therefore the one numbered 3.
  for (int i = 0; i < 3; ++i) connection.Execute("INSERT INTO " + reg + " (" + order + ", A) VALUES (" + std::to_string(i) + ", 'x')");
  EXPECT_EQ(Scalar("Select " + number + " From " + reg + " Where A='x' Order By " + order + " desc"), "3");
  // The repeated condition changes nothing in the result but must be accepted. Numbers 1 and 2 are
  // deleted and 3 is kept, hence a count of 2.
  EXPECT_EQ(connection.Execute("Delete * From " + reg + " Where A='x' and A='x' and A='x' and " + number + "<>3"), 2);
  connection.Execute("CREATE TABLE A51 (A5101 varchar(10), A5135A varchar(20), A5155A varchar(20), A5164 varchar(2))");
  connection.Execute("INSERT INTO A51 VALUES ('p', 'unit', 'post', '11')");
  // The expected 'p' is the value of A5101, the first column. The joined column only has to be
  // accepted here, with its GBK alias and with in( written without a blank.
  EXPECT_EQ(Scalar("Select A5101, A5135A+A5155A as " + Gbk("离休时工作单位及职务") +
                   " From A51 Where A5164 in( '11' , '12' , '13' , '14' , '15') Order By A5164"),
            "p");
  // Selects the joined text as the first column, so its value can be checked as well: 'unit' and
  // 'post' give unitpost, with nothing between them.
  auto joined = Query("Select A5135A+A5155A as " + Gbk("职务") + " From A51");
  joined->Open();
  EXPECT_EQ(joined->Fields(0)->AsString(), "unitpost");
}

}  // namespace
}  // namespace platform::access::testing
