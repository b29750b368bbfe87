// A client dataset over an Access query: random edits, cancels, inserts and deletes,
// applied now and then, leave the table as the same changes made directly would.

#include <climits>
#include <map>
#include <optional>
#include <random>

#include "platform/access/tests/AccessFixture.h"
#include "platform/dataset/TClientDataSet.h"
#include "platform/dataset/TDataSetProvider.h"
#include "platform/errors/EAbort.h"
#include "platform/errors/EDatabaseError.h"
#include "platform/text/Gbk.h"

namespace platform::access::testing {
namespace {

struct Row {
  std::optional<std::string> name;
  std::optional<int> n;
  bool operator==(const Row&) const = default;
};

class ClientDataSetTest : public AccessFixture {
 protected:
  ClientDataSetTest() {
    connection.Execute("Create Table T (id Integer Primary Key, name Varchar(20), n Integer)");
    query = Query("Select * From T Order By id");
    provider.SetDataSet(query.get());
    provider.SetKeyFields("id");
    client.SetProvider(&provider);
  }

  std::map<int, Row> TableRows() {
    std::map<int, Row> rows;
    auto read = Query("Select id, name, n From T");
    read->Open();
    for (; !read->Eof(); read->Next()) {
      Row row;
      if (!read->Fields(1)->IsNull()) row.name = read->Fields(1)->AsString();
      if (!read->Fields(2)->IsNull()) row.n = read->Fields(2)->AsInteger();
      rows[read->Fields(0)->AsInteger()] = row;
    }
    return rows;
  }

  std::map<int, Row> ClientRows() {
    std::map<int, Row> rows;
    for (client.First(); !client.Eof(); client.Next()) {
      Row row;
      if (!client.FieldByName("name")->IsNull()) row.name = client.FieldByName("name")->AsString();
      if (!client.FieldByName("n")->IsNull()) row.n = client.FieldByName("n")->AsInteger();
      rows[client.FieldByName("id")->AsInteger()] = row;
    }
    return rows;
  }

  std::unique_ptr<TADOQuery> query;
  TDataSetProvider provider;
  TClientDataSet client;
};

TEST_F(ClientDataSetTest, RandomChangesAppliedEqualTheSameChangesMadeInTheTable) {
  std::mt19937 random(56);
  std::map<int, Row> expected;
  for (int id = 1; id <= 30; ++id) {
    connection.Execute("Insert Into T (id, name, n) Values (" + std::to_string(id) + ", 'r" + std::to_string(id) +
                       "', " + std::to_string(id * 10) + ")");
    expected[id] = Row{"r" + std::to_string(id), id * 10};
  }
  client.Open();
  ASSERT_EQ(ClientRows(), expected);
  int nextId = 31;
  auto randomRow = [&] {
    Row row;
    if (random() % 5) row.name = "v" + std::to_string(random() % 1000) + (random() % 3 ? "" : "'q");
    if (random() % 5) row.n = static_cast<int>(random() % 100000) - 500;
    return row;
  };
  auto write = [&](const Row& row) {
    if (row.name) client.FieldByName("name")->SetAsString(*row.name);
    else client.FieldByName("name")->Clear();
    if (row.n) client.FieldByName("n")->SetAsInteger(*row.n);
    else client.FieldByName("n")->Clear();
  };
  for (int step = 0; step < 400; ++step) {
    const int action = static_cast<int>(random() % 10);
    if (action < 4 && !client.IsEmpty()) {  // edit a row, post or cancel
      client.SetRecNo(1 + static_cast<int>(random() % static_cast<unsigned>(client.RecordCount())));
      const int id = client.FieldByName("id")->AsInteger();
      client.Edit();
      const Row row = randomRow();
      write(row);
      if (random() % 4) {
        client.Post();
        expected[id] = row;
      } else {
        client.Cancel();
      }
    } else if (action < 6) {  // a new row
      client.Append();
      client.FieldByName("id")->SetAsInteger(nextId);
      const Row row = randomRow();
      write(row);
      if (random() % 5) {
        client.Post();
        expected[nextId++] = row;
      } else {
        client.Cancel();
      }
    } else if (action < 8 && !client.IsEmpty()) {  // delete a row
      client.SetRecNo(1 + static_cast<int>(random() % static_cast<unsigned>(client.RecordCount())));
      expected.erase(client.FieldByName("id")->AsInteger());
      client.Delete();
    } else if (action == 9) {
      EXPECT_EQ(client.ApplyUpdates(0), 0);
      EXPECT_EQ(client.ChangeCount(), 0);
      EXPECT_EQ(TableRows(), expected) << "step " << step;
    }
  }
  EXPECT_EQ(client.ApplyUpdates(0), 0);
  EXPECT_EQ(TableRows(), expected);
  EXPECT_EQ(ClientRows(), expected);
  client.Close();
  client.Open();  // fetched again: the same rows
  EXPECT_EQ(ClientRows(), expected);
}

// The change log keeps a record's values packed from the bytes the record holds: a text
// filling its field to the last byte (GBK), the smallest and largest whole numbers, and
// a value made null are written back as they were typed.
TEST_F(ClientDataSetTest, ValuesFillingTheirFieldsAreWrittenBackWhole) {
  connection.Execute("Insert Into T (id, name, n) Values (1, 'a', 1)");
  connection.Execute("Insert Into T (id, name, n) Values (2, 'b', 2)");
  client.Open();
  const std::string full = Gbk("张三李四王五赵六钱七");  // 20 bytes, the field's width
  ASSERT_EQ(full.size(), 20u);
  client.Edit();
  client.FieldByName("name")->SetAsString(full);
  client.FieldByName("n")->SetAsInteger(INT32_MIN);
  client.Post();
  client.Next();
  client.Edit();
  client.FieldByName("name")->Clear();
  client.FieldByName("n")->SetAsInteger(INT32_MAX);
  client.Post();
  EXPECT_EQ(client.ApplyUpdates(0), 0);
  const std::map<int, Row> expected = {{1, Row{full, INT32_MIN}}, {2, Row{std::nullopt, INT32_MAX}}};
  EXPECT_EQ(TableRows(), expected);
  client.Close();
  client.Open();
  EXPECT_EQ(ClientRows(), expected);
}

TEST_F(ClientDataSetTest, ChangeMeetingNoRowFailsAndStaysPending) {
  connection.Execute("Insert Into T (id, name, n) Values (1, 'a', 1)");
  client.Open();
  connection.Execute("Delete From T Where id=1");  // another program removed it
  client.Edit();
  client.FieldByName("name")->SetAsString("b");
  client.Post();
  EXPECT_THROW(client.ApplyUpdates(0), EDatabaseError);
  EXPECT_EQ(client.ChangeCount(), 1);
  EXPECT_EQ(client.ApplyUpdates(-1), 1);  // counted, not raised
}

// A failure past the allowed number undoes the whole apply: nothing of it stays
// written and every change stays pending.
TEST_F(ClientDataSetTest, AFailedApplyWritesNothing) {
  connection.Execute("Insert Into T (id, name, n) Values (1, 'a', 1)");
  connection.Execute("Insert Into T (id, name, n) Values (2, 'b', 2)");
  client.Open();
  connection.Execute("Delete From T Where id=2");  // another program removed it
  client.Edit();
  client.FieldByName("name")->SetAsString("a2");
  client.Post();
  client.Next();
  client.Edit();
  client.FieldByName("name")->SetAsString("b2");
  client.Post();
  EXPECT_THROW(client.ApplyUpdates(0), EDatabaseError);
  EXPECT_EQ(Scalar("Select name From T Where id=1"), "a");
  EXPECT_EQ(client.ChangeCount(), 2);
  EXPECT_FALSE(connection.InTransaction());
  EXPECT_EQ(client.ApplyUpdates(1), 1);  // one failure allowed: the other is written
  EXPECT_EQ(Scalar("Select name From T Where id=1"), "a2");
  EXPECT_EQ(client.ChangeCount(), 1);
}

TEST_F(ClientDataSetTest, DuplicateKeyInsertIsRefusedByTheTable) {
  connection.Execute("Insert Into T (id, name, n) Values (1, 'a', 1)");
  client.Open();
  connection.Execute("Insert Into T (id, name, n) Values (2, 'other', 1)");  // another program took 2
  client.Append();
  client.FieldByName("id")->SetAsInteger(2);
  client.Post();
  EXPECT_THROW(client.ApplyUpdates(0), EDatabaseError);
  EXPECT_EQ(Scalar("Select name From T Where id=2"), "other");
  EXPECT_EQ(client.ChangeCount(), 1);
}

// Posting a row asks a question; whatever the question's window sets off may ask for
// the same post again. That second post is refused silently and the row is written
// once, as a new row, with its changes applied once.
TEST_F(ClientDataSetTest, APostAskedForWhileItRunsIsRefusedAndTheRowWrittenOnce) {
  client.Open();
  int nestedRefused = 0;
  client.BeforePost = [&](TDataSet&) {
    try {
      client.Post();
    } catch (const EAbort&) {
      ++nestedRefused;
    }
  };
  client.AfterPost = [&](TDataSet&) { client.ApplyUpdates(0); };
  client.Append();
  client.FieldByName("id")->SetAsInteger(7);
  client.FieldByName("name")->SetAsString("once");
  client.Post();
  EXPECT_EQ(nestedRefused, 1);
  EXPECT_EQ(client.RecordCount(), 1);
  EXPECT_EQ(client.ChangeCount(), 0);
  EXPECT_EQ(TableRows(), (std::map<int, Row>{{7, Row{"once", std::nullopt}}}));
}

// A change that lacks the values of the fields it names is refused with an error.
TEST_F(ClientDataSetTest, AnIncompleteChangeIsRefusedNotRead) {
  connection.Execute("Insert Into T (id, name, n) Values (1, 'a', 1)");
  client.Open();
  const std::vector<std::string> names{"id", "name", "n"};
  const TClientChange changes[] = {
      {TUpdateKind::ukModify, names, {}, {Variant(1), Variant(std::string("b")), Variant(1)}},
      {TUpdateKind::ukModify, names, {Variant(1)}, {Variant(1), Variant(std::string("b")), Variant(1)}},
      {TUpdateKind::ukDelete, names, {}, {}},
      {TUpdateKind::ukInsert, names, {}, {Variant(2)}},
  };
  for (const TClientChange& change : changes) EXPECT_THROW(provider.ApplyChange(change), EDatabaseError);
  EXPECT_EQ(Scalar("Select name From T Where id=1"), "a");
  EXPECT_EQ(Scalar("Select Count(*) From T"), "1");
}

// The log keeps what each post left in every kind of field, and writes it back as
// posted: numbers to the last digit, a date and time, a long text, a memo and a blob
// with zero bytes, a value set to null and one set from null.
TEST_F(ClientDataSetTest, ChangesOfEveryKindOfFieldAreWrittenAsPosted) {
  connection.Execute(
      "Create Table K (id Integer Primary Key, f Float, m Money, d DateTime, b Bit, s SmallInt, "
      "t Varchar(255), memo Memo, pic Image)");
  connection.Execute("Insert Into K (id, f, m, d, b, s, t) Values (1, 1.5, 2.5, '2024-03-07', 0, 3, 'old')");
  connection.Execute("Insert Into K (id, t) Values (2, 'second')");
  auto source = Query("Select * From K Order By id");
  TDataSetProvider kProvider;
  kProvider.SetDataSet(source.get());
  kProvider.SetKeyFields("id");
  TClientDataSet kClient;
  kClient.SetProvider(&kProvider);
  kClient.Open();
  const std::string longText(250, 'w');
  const std::string blob("\0\1\0pic", 6);
  kClient.Edit();
  kClient.FieldByName("f")->SetAsFloat(-0.1);
  kClient.FieldByName("m")->SetAsCurrency(-12345.6789);
  kClient.FieldByName("d")->SetAsDateTime(45358.75);
  kClient.FieldByName("b")->SetAsBoolean(true);
  kClient.FieldByName("s")->Clear();
  kClient.FieldByName("t")->SetAsString(longText);
  kClient.FieldByName("memo")->SetAsString(std::string(3000, 'm'));
  kClient.FieldByName("pic")->SetAsString(blob);
  kClient.Post();
  kClient.Next();
  kClient.Edit();
  kClient.FieldByName("s")->SetAsInteger(-7);
  kClient.FieldByName("t")->SetAsString("second, edited");
  kClient.Post();
  kClient.Append();
  kClient.FieldByName("id")->SetAsInteger(3);
  kClient.FieldByName("memo")->SetAsString("new");
  kClient.Post();
  std::vector<std::vector<Variant>> posted;
  for (kClient.First(); !kClient.Eof(); kClient.Next()) {
    posted.emplace_back();
    for (int i = 0; i < kClient.FieldCount(); ++i) posted.back().push_back(kClient.Fields(i)->AsVariant());
  }
  EXPECT_EQ(kClient.ApplyUpdates(0), 0);
  auto read = Query("Select * From K Order By id");
  read->Open();
  size_t row = 0;
  for (; !read->Eof(); read->Next(), ++row) {
    ASSERT_LT(row, posted.size());
    for (int i = 0; i < read->FieldCount(); ++i)
      EXPECT_TRUE(read->Fields(i)->AsVariant() == posted[row][static_cast<size_t>(i)])
          << "row " << row << ", " << read->Fields(i)->FieldName() << ": " << read->Fields(i)->AsString() << " against "
          << posted[row][static_cast<size_t>(i)].AsString();
  }
  EXPECT_EQ(row, 3u);
}

// A fetch lays each value out in the client as the query holds it: every field's stored
// bytes alike, nulls null, and a short text after a longer one with nothing of the
// longer one left behind it.
TEST_F(ClientDataSetTest, FetchedRowsHoldTheQuerysValuesByteForByte) {
  connection.Execute(
      "Create Table F (id Integer Primary Key, f Float, m Money, d DateTime, s SmallInt, n Integer, "
      "t Varchar(255), w Varchar(10))");
  connection.Execute("Insert Into F Values (1, -0.25, 2.5, '2024-03-07', -3, -2000000000, '" + std::string(255, 'x') +
                     "', 'abcdefghij')");
  connection.Execute("Insert Into F (id, t, w) Values (2, 'ab', '')");
  connection.Execute("Insert Into F (id, t) Values (3, '" + Gbk("姓名") + "')");
  auto source = Query("Select * From F Order By id");
  TDataSetProvider fProvider;
  fProvider.SetDataSet(source.get());
  TClientDataSet fClient;
  fClient.SetProvider(&fProvider);
  fClient.Open();
  source->Open();
  int rows = 0;
  for (fClient.First(); !fClient.Eof(); fClient.Next(), source->Next(), ++rows) {
    ASSERT_FALSE(source->Eof());
    for (int i = 0; i < source->FieldCount(); ++i) {
      TField* from = source->Fields(i);
      TField* to = fClient.FieldByName(from->FieldName());
      const size_t size = static_cast<size_t>(from->DataSize());
      ASSERT_EQ(to->DataSize(), from->DataSize());
      std::vector<uint8_t> held(size, 0xEE), fetched(size, 0xEE);
      EXPECT_EQ(to->GetData(fetched.data()), from->GetData(held.data())) << rows << " " << from->FieldName();
      if (!from->IsNull()) {
        EXPECT_EQ(fetched, held) << rows << " " << from->FieldName();
      }
      EXPECT_TRUE(to->AsVariant() == from->AsVariant()) << rows << " " << from->FieldName();
    }
  }
  EXPECT_EQ(rows, 3);
}

// A query the provider finds open hands its rows over without being walked; one with a
// scroll handler is walked. Both fill the client alike, byte for byte, each row laid out
// over the one before it (a shorter text after a longer one, a null after a value, a
// number in a text column), and leave the query past its last row. So do the rows of a
// query that hands them over as it reads them (keeping none), and of one that would but
// is walked (it reads the rest of its rows first).
TEST_F(ClientDataSetTest, RowsHandedOverAreTheRowsAWalkReads) {
  connection.Execute("Create Table H (id Integer Primary Key, t Varchar(12), n Integer, f Float)");
  const char* rows[] = {"(1, 'abcdefghijkl', 7, 0.5)", "(2, 'ab', Null, Null)", "(3, Null, 8, -1.25)",
                        "(4, 12345.5, 9, 2)",           "(5, 'c', -1, Null)",   "(6, '', Null, 3)"};
  for (const char* row : rows) connection.Execute(std::string("Insert Into H Values ") + row);
  auto fetch = [&](bool walked, bool asRead) {
    auto source = Query("Select * From H Order By id");
    source->SetHandOverAsRead(asRead);
    source->Open();
    int scrolls = 0;
    if (walked) source->AfterScroll = [&](TDataSet&) { ++scrolls; };
    TDataSetProvider hProvider;
    hProvider.SetDataSet(source.get());
    TClientDataSet hClient;
    hClient.SetProvider(&hProvider);
    hClient.Open();
    EXPECT_TRUE(source->Eof());
    EXPECT_EQ(scrolls > 0, walked);
    std::vector<std::vector<uint8_t>> held;
    for (hClient.First(); !hClient.Eof(); hClient.Next())
      for (int i = 0; i < hClient.FieldCount(); ++i) {
        std::vector<uint8_t> bytes(static_cast<size_t>(hClient.Fields(i)->DataSize()) + 1, 0xEE);
        bytes.back() = hClient.Fields(i)->GetData(bytes.data()) ? 1 : 0;
        held.push_back(std::move(bytes));
      }
    return held;
  };
  const std::vector<std::vector<uint8_t>> walked = fetch(true, false);
  EXPECT_EQ(walked.size(), 6u * 4u);
  for (const auto& [walkedToo, asRead] : {std::pair{false, false}, {false, true}, {true, true}}) {
    SCOPED_TRACE(std::string(walkedToo ? "walked" : "handed over") + (asRead ? ", as read" : ""));
    EXPECT_EQ(fetch(walkedToo, asRead), walked);
  }
}

}  // namespace
}  // namespace platform::access::testing
