// The Access layer's errors carry their fault, so that a program words its message
// without reading the layer's English text.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/access/AccessError.h"
#include "platform/access/tests/AccessFixture.h"
#include "platform/errors/RefusalText.h"
#include "platform/tests/ProgramWords.h"
#include "platform/text/Gbk.h"

namespace platform::access::testing {
namespace {

// The defaults are what a caller sees when nothing usable was raised: `raised` stays false and
// `fault` is a default one, so `raised` has to be checked before the fault is compared.
struct Raised {
  bool raised = false;
  LayerFault fault;
  std::string text;
};

// The handler for the Access error comes first because it is the narrower type; the second one
// reports a foreign exception as a test failure and falls through to the empty result. Fault and
// text are stored in the returned struct, since the exception itself is gone once its handler
// ends.
Raised FaultRaisedBy(const std::function<void()>& action) {
  try {
    action();
  } catch (const EAccessError& e) {
    return {true, e.Fault(), e.what()};
  } catch (const std::exception& e) {
    ADD_FAILURE() << "not an Access error: " << GbkToUtf8(e.what());
  }
  return {};
}

class AccessFaultTest : public AccessFixture {
 protected:
  // Row '001' is the key that the duplicate cases run into, and the width 15 of 名称 is the limit
  // that the too-long cases pass by one.
  void SetUp() override {
    connection.Execute(Gbk("CREATE TABLE 单位 (编号 varchar(6) PRIMARY KEY, 名称 varchar(15), 人数 INTEGER)"));
    connection.Execute(Gbk("INSERT INTO 单位 (编号, 名称) VALUES ('001', '一处')"));
  }

  // A new row of 单位 posted through a live query.
  void PostRow(const std::string& number, const std::string& name) {
    // The row goes through the dataset path and not through an INSERT text, so the same faults are
    // checked for both ways of writing. 人数 is left unset.
    auto query = Query(Gbk("SELECT * FROM 单位"));
    query->Open();
    query->Append();
    query->FieldByName(Gbk("编号"))->SetAsString(number);
    query->FieldByName(Gbk("名称"))->SetAsString(name);
    query->Post();
  }
};

TEST_F(AccessFaultTest, StatementFailuresCarryTheirKindAndWhatTheyName) {
  std::string sixteen;
  // Sixteen characters are one more than 名称 takes. In GBK they are 32 bytes, yet the expected
  // fault gives the width as 15, the number in the column's declaration.
  for (int i = 0; i < 16; ++i) sixteen += Gbk("离");
  struct Case {
    const char* what;
    std::function<void()> action;
    FaultKind kind;
    std::string table, field;
    int width;
  } cases[] = {
      {"a missing table", [&] { Query(Gbk("Select * From 封面信息"))->Open(); }, FaultKind::MissingTable, Gbk("封面信息"), "", 0},
      {"a key there already", [&] { connection.Execute(Gbk("INSERT INTO 单位 (编号) VALUES ('001')")); },
       FaultKind::Duplicate, Gbk("单位"), Gbk("编号"), 0},
      {"a posted key there already", [&] { PostRow("001", Gbk("二处")); }, FaultKind::Duplicate, Gbk("单位"), Gbk("编号"), 0},
      {"a posted text too long", [&] { PostRow("002", sixteen); }, FaultKind::TooLong, Gbk("单位"), Gbk("名称"), 15},
      {"a written text too long", [&] { connection.Execute(Gbk("UPDATE 单位 SET 名称 = '") + sixteen + "'"); },
       FaultKind::TooLong, Gbk("单位"), Gbk("名称"), 15},
      {"a column of another layout", [&] { Query(Gbk("Select 单位.地址 From 单位"))->Open(); }, FaultKind::OtherLayout, Gbk("单位"),
       Gbk("地址"), 0},
  };
  for (const Case& c : cases) {
    const Raised raised = FaultRaisedBy(c.action);
    // An assertion that ends the test, because the checks below would otherwise compare a default
    // fault.
    ASSERT_TRUE(raised.raised) << c.what;
    EXPECT_EQ(raised.fault.kind, c.kind) << c.what << ": " << GbkToUtf8(raised.text);
    EXPECT_EQ(raised.fault.table, c.table) << c.what;
    EXPECT_EQ(raised.fault.field, c.field) << c.what;
    EXPECT_EQ(raised.fault.width, c.width) << c.what;
    // The fault holds the file as a Windows path, so it is translated before it is compared with
    // the Linux one.
    EXPECT_EQ(platform::WinPathToLinux(raised.fault.file), DatabaseLinux()) << c.what;
    // The program's sentence names the table or field in Chinese.
    const std::string named = c.field.empty() ? c.table : c.field;
    // A missing table has no field, so its table name must appear in the sentence; the other cases
    // must name the field. An empty result means that nothing was found wrong with the wording.
    EXPECT_EQ(tests::NotInProgramWords(RefusalText(Gbk("保存"), raised.fault), named), "") << c.what;
  }
  // Only the row from SetUp is left: neither the refused INSERT nor the refused posts added one.
  EXPECT_EQ(Scalar(Gbk("SELECT Count(*) FROM 单位")), "1");
}

TEST(AccessFileFault, BadFilesCarryTheirKindAndTheFile) {
  TempTestFolder folder;
  CreateAccessDatabase(folder.Win("good.mdb"));
  {
    // The maker lives in its own block, so its connection is destroyed before the file's bytes are
    // read below.
    TADOConnection maker;
    maker.SetConnectionString(ConnectionStringFor(folder.Win("good.mdb")));
    maker.Execute("CREATE TABLE T (A TEXT)");
    // A hundred rows of 300 characters put some 30,000 bytes of text into the file, so it stays
    // well over 4096 bytes when its last 4096 are cut off, and has much to overwrite after its
    // first 4096.
    for (int i = 0; i < 100; ++i) maker.Execute("INSERT INTO T VALUES ('" + std::string(300, 'x') + "')");
  }
  const std::string good = folder.ReadText("good.mdb");
  std::string jet(4096, '\0');
  // The length 19 is given, 4 leading bytes and 15 of text, because the literal begins with a zero
  // byte and would otherwise end there as an empty string.
  jet.replace(0, 19, std::string("\x00\x01\x00\x00Standard Jet DB", 19));
  std::string random;
  // Computed bytes look random but are the same on every run: the first is 13, the second (7919 +
  // 13) % 251 = 151.
  for (int i = 0; i < 5000; ++i) random.push_back(static_cast<char>((i * 7919 + 13) % 251));
  std::string scrambled = good;  // whole in length, its pages overwritten
  // The first 4096 bytes stay as they were, so the start of the file still looks like a good
  // database and the damage lies behind it.
  for (size_t at = 4096; at < scrambled.size(); ++at) scrambled[at] = static_cast<char>(at * 31);
  struct Case {
    const char* name;
    std::string bytes;  // "<none>": no file
    FaultKind kind;
    bool foreign;
  } cases[] = {
      {"missing.mdb", "<none>", FaultKind::FileMissing, false},
      {"empty.mdb", "", FaultKind::NotSuiteFile, false},
      {"random.mdb", random, FaultKind::NotSuiteFile, false},
      {"cut.mdb", good.substr(0, good.size() - 4096), FaultKind::Damaged, false},
      {"jet.mdb", jet, FaultKind::WindowsDatabase, false},
      {"scrambled.mdb", scrambled, FaultKind::Damaged, true},
  };
  for (const Case& c : cases) {
    // The marker skips the writing, so "missing.mdb" does not exist, while the empty string of
    // "empty.mdb" does make a file of no bytes.
    if (c.bytes != "<none>") folder.WriteText(c.name, c.bytes);
    TADOConnection connection;
    connection.SetForeign(c.foreign);
    connection.SetConnectionString(ConnectionStringFor(folder.Win(c.name)));
    // Only the open is inside the action, so the fault has to come from opening the file and not
    // from setting up the connection.
    const Raised raised = FaultRaisedBy([&] { connection.Open(); });
    ASSERT_TRUE(raised.raised) << c.name;
    EXPECT_EQ(raised.fault.kind, c.kind) << c.name << ": " << raised.text;
    EXPECT_EQ(raised.fault.file, folder.Win(c.name));
    const std::string message = RefusalText(Gbk("打开数据库"), raised.fault);
    EXPECT_EQ(tests::NotInProgramWords(message, Utf8ToGbk(folder.Linux(c.name))), "") << c.name;
    // The first and the last line break are at the same place when there is exactly one, and both
    // searches give npos when there is none.
    EXPECT_EQ(message.find('\n'), message.rfind('\n')) << "one detail line at most: " << message;
  }
}

}  // namespace
}  // namespace platform::access::testing
