// The key set answers the duplicate question itself only while the working file is as
// it knows it: what the client tells it, and the client's own write-back, keep it
// answering; any other write leaves the question to the file until it is read again.

#include "tools/cover_register/RegisterKeySet.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>

#include "platform/access/TADOQuery.h"
#include "platform/dataset/TClientDataSet.h"
#include "platform/dataset/TDataSetProvider.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "tools/common/CDataOperate.h"
#include "tools/common/CGlobalVariant.h"
#include "tools/cover_register/ToolsInstallation.h"

using namespace tools;
using namespace tools::cover_register;
using platform::Gbk;

namespace {

class RegisterKeySetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ToolsInstallation(folder_.Win("")).Complete();
    Insert(Connection(), 1, "A", "19300101", Gbk("单位"));
    Insert(Connection(), 2, "b", "", "");
    CDataOperate::ExecuteSql(Connection(), "Update " + Info().table + Gbk(" Set 出生年月=Null Where 自动编号=2"));
    keys_.Build(*Connection());
  }
  std::string ExeDir() const { return folder_.Win("") + "\\"; }
  static const RegisterKindInfo& Info() { return KindInfo(RegisterKind::LX); }
  platform::access::TADOConnection* Connection() { return global_.GetSharedConnection(); }
  static void Insert(platform::access::TADOConnection* connection, int id, const std::string& name,
                     const std::string& birth, const std::string& unit) {
    CDataOperate::ExecuteSql(connection, "Insert Into " + Info().table +
                                             Gbk(" (自动编号, 序号, 姓名, 出生年月, 离休时工作单位及职务) Values (") +
                                             std::to_string(id) + ", " + std::to_string(id) + ", '" + name + "', '" +
                                             birth + "', '" + unit + "')");
  }
  int Holds(int32_t id, const std::string& name, const std::string& birth, const std::string& unit) {
    return keys_.OtherRowHolds(*Connection(), id, {name, birth, unit});
  }

  platform::TempTestFolder folder_;
  CGlobalVariant global_{ExeDir()};
  RegisterKeySet keys_{Info()};
};

TEST_F(RegisterKeySetTest, AnswersAsTheFilesCountWould) {
  ASSERT_TRUE(keys_.Known());
  struct Case {
    int32_t id;
    const char* name;
    const char* birth;
    std::string unit;
    int holds;
  } cases[] = {
      {9, "A", "19300101", Gbk("单位"), 1},
      {9, "a", "19300101", Gbk("单位"), 1},  // the file compares with the ASCII case aside
      {1, "A", "19300101", Gbk("单位"), 0},  // the row itself
      {9, "A", "19300102", Gbk("单位"), 0},
      {9, "B", "", "", 1},  // an empty value matches an empty and a null cell
      {9, "B", " ", "", 0},
      {9, "", "", "", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Holds(c.id, c.name, c.birth, c.unit), c.holds) << c.name << "/" << c.birth;
  // The client's changes, written back or not.
  keys_.Put(1, {"C", "1", "2"});
  EXPECT_EQ(Holds(9, "A", "19300101", Gbk("单位")), 0);
  EXPECT_EQ(Holds(9, "c", "1", "2"), 1);
  keys_.Put(3, {"C", "1", "2"});
  EXPECT_EQ(Holds(1, "C", "1", "2"), 1);
  keys_.Remove(3);
  EXPECT_EQ(Holds(1, "C", "1", "2"), 0);
  EXPECT_TRUE(keys_.Known());
}

// Parts of every length, up to past the longest that one byte tells: keys whose parts
// hold the same bytes split at other places are other keys.
TEST_F(RegisterKeySetTest, KeysWithPartsEndingElsewhereAreOtherKeys) {
  const std::string x254(254, 'x'), x255(255, 'x'), x300(300, 'x');
  keys_.Put(10, {x254, "ab", ""});
  keys_.Put(11, {x255, "b", ""});
  keys_.Put(12, {x300, "", "c"});
  struct Case {
    std::string name, birth, unit;
    int holds;
  } cases[] = {
      {x254, "ab", "", 1},       {x255, "b", "", 1},        {x300, "", "c", 1},
      {x254 + "a", "b", "", 0},  {x255, "ab", "", 0},       {x254, "xb", "", 0},
      {x300, "c", "", 0},        {x300 + "c", "", "", 0},   {x255 + "b", "", "", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Holds(9, c.name, c.birth, c.unit), c.holds) << c.name.size() << "/" << c.birth << "/" << c.unit;
}

// Many rows, read in an order other than their 自动编号's, three to a key: the set's
// room grows past its first size and still finds each key; a key every row left is
// taken again; a row new to the set and one gone.
TEST_F(RegisterKeySetTest, ManyRowsSharingKeysAnswerAsFewDo) {
  CDataOperate::ExecuteSql(Connection(), "Delete From " + Info().table);
  Connection()->BeginTrans();
  for (int i = 0; i < 300; ++i) Insert(Connection(), (i * 7) % 300 + 10, "N" + std::to_string(i % 100), "", "");
  Connection()->CommitTrans();
  keys_.Build(*Connection());
  ASSERT_TRUE(keys_.Known());
  EXPECT_EQ(Holds(10, "N0", "", ""), 1);
  EXPECT_EQ(Holds(5, "n99", "", ""), 1);
  EXPECT_EQ(Holds(5, "N100", "", ""), 0);
  // The rows of N1 (added as the 2nd, 102nd and 202nd rows) move to N100 one by one.
  const std::vector<int32_t> ofN1 = {(1 * 7) % 300 + 10, (101 * 7) % 300 + 10, (201 * 7) % 300 + 10};
  for (int32_t id : ofN1) {
    EXPECT_EQ(Holds(id, "N1", "", ""), id == ofN1.back() ? 0 : 1) << id;
    keys_.Put(id, {"N100", "", ""});
  }
  EXPECT_EQ(Holds(5, "N1", "", ""), 0);
  EXPECT_EQ(Holds(ofN1[0], "N100", "", ""), 1);
  keys_.Put(ofN1[0], {"N1", "", ""});
  EXPECT_EQ(Holds(5, "N1", "", ""), 1);
  EXPECT_EQ(Holds(ofN1[0], "N1", "", ""), 0);
  keys_.Put(400, {"N200", "", ""});
  keys_.Put(5, {"N200", "", ""});
  EXPECT_EQ(Holds(400, "N200", "", ""), 1);
  keys_.Remove(5);
  EXPECT_EQ(Holds(400, "N200", "", ""), 0);
  EXPECT_EQ(Holds(9, "N200", "", ""), 1);
  EXPECT_TRUE(keys_.Known());
}

// Each write, then whether the set still answers (else -1: the file must).
TEST_F(RegisterKeySetTest, AnyWriteButTheClientsOwnLeavesTheQuestionToTheFile) {
  struct Case {
    const char* what;
    std::function<void()> write;
    bool stillKnown;
  } cases[] = {
      {"the client's write-back",
       [&] {
         keys_.BeforeOwnWrite(*Connection());
         CDataOperate::ExecuteSql(Connection(), "Update " + Info().table + Gbk(" Set 姓名='D' Where 自动编号=1"));
         keys_.Put(1, {"D", "19300101", Gbk("单位")});
         keys_.AfterOwnWrite(*Connection());
       },
       true},
      {"a read", [&] { CDataOperate::QueryInteger(Connection(), "Select Count(*) From " + Info().table); }, true},
      {"another connection's insert",
       [&] {
         CGlobalVariant other(ExeDir());
         Insert(other.GetSharedConnection(), 7, "E", "", "");
       },
       false},
      {"this connection's statement", [&] { Insert(Connection(), 7, "E", "", ""); }, false},
      {"another connection's commit during the client's write-back",
       [&] {
         keys_.BeforeOwnWrite(*Connection());
         CGlobalVariant other(ExeDir());
         Insert(other.GetSharedConnection(), 7, "E", "", "");
         keys_.AfterOwnWrite(*Connection());
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDataOperate::ExecuteSql(Connection(), "Delete From " + Info().table + Gbk(" Where 自动编号=7"));
    keys_.Build(*Connection());
    ASSERT_TRUE(keys_.Known());
    c.write();
    EXPECT_EQ(Holds(9, "E", "", "") >= 0, c.stillKnown);
    EXPECT_EQ(keys_.Known(), c.stillKnown);
  }
}

// The keys taken from a query of every row, read since BeforeLoad, are the file's own
// values (bytes after a zero, which a text field's value drops; a blob in a key cell),
// answered as the set read from the file answers; a commit or a write of the connection
// between the moment and the build has the file read instead. So are the keys taken
// from the rows a query hands over to a client as it reads them, keeping none.
TEST_F(RegisterKeySetTest, KeysOfALoadedQueryAnswerAsTheFilesRead) {
  auto raw = [&](const std::string& sql) {
    ASSERT_EQ(sqlite3_exec(Connection()->Handle(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(Connection()->Handle());
  };
  raw("Insert Into " + Info().table + Gbk(" (自动编号, 序号, 姓名, 出生年月) Values (3, 3, Cast(X'41004243' As Text), '194501')"));
  platform::access::TADOQuery query;
  query.SetConnection(Connection());
  query.SQL().SetText("Select * From " + Info().table + Gbk(" Order By 序号"));
  auto loadedKeys = [&](bool handedOver, const std::function<void()>& meanwhile) {
    query.Close();
    RegisterKeySet keys(Info());
    query.SetHandOverAsRead(handedOver);
    query.AfterHandOverRow = [&] { keys.TakeHandedOverRow(query); };
    keys.BeforeLoad(*Connection());
    query.Open();
    if (handedOver) {
      platform::TDataSetProvider provider;
      provider.SetDataSet(&query);
      platform::TClientDataSet client;
      client.SetProvider(&provider);
      client.Open();
      EXPECT_FALSE(query.HoldsEveryRow());
      client.Close();
      client.SetProvider(nullptr);
    }
    meanwhile();
    keys.Build(*Connection(), 0, &query);
    query.AfterHandOverRow = nullptr;
    return keys;
  };
  struct Ask {
    int32_t id;
    std::string name, birth, unit;
  };
  const std::string nameWithZero("A\0BC", 4);
  const std::vector<Ask> asks = {{9, nameWithZero, "194501", ""},
                                 {9, "A", "194501", ""},
                                 {3, nameWithZero, "194501", ""},
                                 {9, "a", "19300101", Gbk("单位")},
                                 {9, "B", "", ""},
                                 {9, "E", "", ""}};
  auto answers = [&](RegisterKeySet& keys) {
    std::vector<int> got;
    for (const Ask& ask : asks) got.push_back(keys.OtherRowHolds(*Connection(), ask.id, {ask.name, ask.birth, ask.unit}));
    return got;
  };
  for (const bool handedOver : {false, true}) {
    SCOPED_TRACE(handedOver ? "handed over as read" : "held by the query");
    {
      RegisterKeySet loaded = loadedKeys(handedOver, [] {});
      ASSERT_TRUE(loaded.Known());
      keys_.Build(*Connection());
      EXPECT_EQ(answers(loaded), answers(keys_));
      EXPECT_EQ(answers(loaded), (std::vector<int>{1, 0, 0, 1, 1, 0}));
    }
    struct Case {
      const char* what;
      std::function<void()> meanwhile;
    } cases[] = {
        {"another connection's insert",
         [&] {
           CGlobalVariant other(ExeDir());
           Insert(other.GetSharedConnection(), 7, "E", "", "");
         }},
        {"this connection's insert, not yet committed",
         [&] {
           Connection()->BeginTrans();
           Insert(Connection(), 7, "E", "", "");
         }},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      RegisterKeySet loaded = loadedKeys(handedOver, c.meanwhile);
      EXPECT_EQ(loaded.OtherRowHolds(*Connection(), 9, {"E", "", ""}), 1);
      if (Connection()->InTransaction()) Connection()->RollbackTrans();
      CDataOperate::ExecuteSql(Connection(), "Delete From " + Info().table + Gbk(" Where 自动编号=7"));
    }
  }
  // A key cell holding a blob: neither way of reading can compare it as the file does.
  raw("Update " + Info().table + Gbk(" Set 姓名=X'41' Where 自动编号=3"));
  for (const bool handedOver : {false, true}) EXPECT_FALSE(loadedKeys(handedOver, [] {}).Known());
}

}  // namespace
