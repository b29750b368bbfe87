// The two registers by the same tests: new rows, the duplicate rule, deleting, moving,
// renumbering, finding and the close check.

#include "tools/cover_register/RegisterLogic.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/dataset/TField.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "tools/common/CDataOperate.h"
#include "tools/common/CGlobalVariant.h"
#include "tools/cover_register/ToolsInstallation.h"

using namespace tools;
using namespace tools::cover_register;
using platform::Gbk;
using platform::MessageAnswer;

namespace {

class RegisterLogicTest : public ::testing::TestWithParam<RegisterKind> {
 protected:
  void SetUp() override {
    ToolsInstallation(folder_.Win("")).Complete();
    logic_ = std::make_unique<RegisterLogic>(
        GetParam(), [this] { return global_.GetSharedConnection(); },
        [] { return RegisterLogic::CoverUnit{"C1", Gbk("单位")}; });
    logic_->ReloadRecords();
  }
  std::string ExeDir() const { return folder_.Win("") + "\\"; }
  const RegisterKindInfo& Info() const { return KindInfo(GetParam()); }
  platform::TClientDataSet& Data() { return logic_->DataSet(); }
  platform::TField* Field(const char* name) { return Data().FieldByName(Gbk(name)); }
  auto* Connection() { return global_.GetSharedConnection(); }
  int Count(const std::string& where = "") {
    return CDataOperate::QueryInteger(Connection(), "Select Count(*) From " + Info().table + where);
  }
  std::string Stored(int id, const char* column) {
    return CDataOperate::QueryString(Connection(), "Select " + Gbk(column) + " From " + Info().table +
                                                       Gbk(" Where 自动编号=") + std::to_string(id));
  }

  // Fills every grid column of the row being edited, the key columns from `key`.
  void Fill(const std::vector<std::string>& key) {
    for (const std::string& column : Info().gridColumns) {
      if (column == Gbk("序号")) continue;
      const auto& choices = ColumnChoices(GetParam(), column);
      Data().FieldByName(column)->SetAsString(choices.empty() ? "20140101" : choices[0]);
    }
    for (size_t i = 0; i < key.size() && i < Info().keyColumns.size(); ++i)
      Data().FieldByName(Info().keyColumns[i])->SetAsString(key[i]);
  }
  // Adds a posted row; its 自动编号.
  int Add(const std::string& name, const std::string& other = "x") {
    logic_->AddRecord();
    std::vector<std::string> key(Info().keyColumns.size(), other);
    key[0] = name;
    Fill(key);
    EXPECT_TRUE(logic_->PostRecord());
    return logic_->CurrentId();
  }
  std::vector<std::string> Column(const char* name) {
    std::vector<std::string> values;
    for (Data().First(); !Data().Eof(); Data().Next()) values.push_back(Field(name)->AsString());
    return values;
  }
  size_t Questions() const { return dialogs_.Questions().size(); }
  const platform::MessageRequest& Question(size_t i) const {
    return std::get<platform::MessageRequest>(dialogs_.Questions().at(i));
  }

  platform::TempTestFolder folder_;
  CGlobalVariant global_{ExeDir()};
  platform::ScriptedDialogService dialogs_;
  platform::ScopedDialogService use_{dialogs_};
  std::unique_ptr<RegisterLogic> logic_;
};

TEST_P(RegisterLogicTest, NewRowsTakeTheNextNumbersAndTheCoversUnit) {
  logic_->AddRecord();
  EXPECT_EQ(Field("自动编号")->AsInteger(), 1);
  EXPECT_EQ(Field("序号")->AsInteger(), 1);
  EXPECT_EQ(Field("填报单位代码")->AsString(), "C1");
  EXPECT_EQ(Field("填报单位")->AsString(), Gbk("单位"));
  if (GetParam() == RegisterKind::LX) {
    EXPECT_EQ(Field("待遇批准文号")->AsString(), ApprovalNumberTemplate());
  }
  Fill({Gbk("张三"), "19300101", "a", "b"});
  ASSERT_TRUE(logic_->PostRecord());
  EXPECT_EQ(Count(), 1);  // written at once
  EXPECT_EQ(Add(Gbk("李四")), 2);
  EXPECT_EQ(Field("序号")->AsInteger(), 2);
  // The maxima come from the table, not from the rows shown.
  CDataOperate::ExecuteSql(Connection(), "Insert Into " + Info().table + Gbk(" (自动编号, 序号) Values (10, 20)"));
  logic_->AddRecord();
  EXPECT_EQ(Field("自动编号")->AsInteger(), 11);
  EXPECT_EQ(Field("序号")->AsInteger(), 21);
  Data().Cancel();
}

TEST_P(RegisterLogicTest, DuplicatesAreAskedAboutAndEmptyMatchesNull) {
  Add(Gbk("张三"));
  dialogs_.Answer(MessageAnswer::No);
  logic_->AddRecord();
  Fill(std::vector<std::string>(Info().keyColumns.size(), "x"));
  Field("姓名")->SetAsString(Gbk("张三"));
  EXPECT_FALSE(logic_->PostRecord());
  EXPECT_EQ(Question(0).text, Info().duplicateQuestion);
  EXPECT_EQ(Question(0).caption, "");
  EXPECT_EQ(Data().State(), platform::dsInsert);  // still editing, nothing written
  EXPECT_EQ(Count(), 1);
  dialogs_.Answer(MessageAnswer::Yes);
  EXPECT_TRUE(logic_->PostRecord());
  EXPECT_EQ(Count(), 2);

  // A stored null 姓名 and a typed empty one are the same person.
  CDataOperate::ExecuteSql(Connection(), "Insert Into " + Info().table + Gbk(" (自动编号, 序号, 出生年月) Values (50, 50, 'y')"));
  for (const std::string& column : Info().keyColumns)
    if (column != Gbk("姓名") && column != Gbk("出生年月"))
      CDataOperate::ExecuteSql(Connection(), "Update " + Info().table + " Set " + column + Gbk("='y' Where 自动编号=50"));
  dialogs_.Answer(MessageAnswer::No);
  logic_->AddRecord();
  Fill(std::vector<std::string>(Info().keyColumns.size(), "y"));
  Field("姓名")->SetAsString("");
  EXPECT_FALSE(logic_->PostRecord());
  EXPECT_EQ(Questions(), 3u);
  Data().Cancel();
}

// The file answers the duplicate question, not the rows shown: under a search that
// hides the stored person, a new row and an edited one with that person's key are
// asked about; the key is compared as the file compares texts (case aside), quotes
// and all; a row is never its own duplicate.
TEST_P(RegisterLogicTest, ADuplicateTheSearchHidesIsAskedAbout) {
  Add(Gbk("张三"));
  Add("O'Neil");
  const int li = Add(Gbk("李四"));
  TccStringSearchField& name = logic_->SearchRows()[0];
  name.SetState(CheckState::Checked);
  name.SetOperaName(Gbk("等于"));
  name.ComboBox1().Text = Gbk("李四");
  logic_->ReloadRecords();
  ASSERT_EQ(Data().RecordCount(), 1);
  const size_t before = Questions();
  for (const std::string& stored : {Gbk("张三"), std::string("o'neil")}) {
    SCOPED_TRACE(stored);
    dialogs_.Answer(MessageAnswer::No);
    logic_->AddRecord();
    Fill(std::vector<std::string>(Info().keyColumns.size(), "x"));
    Field("姓名")->SetAsString(stored);
    EXPECT_FALSE(logic_->PostRecord());
    EXPECT_EQ(Data().State(), platform::dsInsert);
    Data().Cancel();
  }
  EXPECT_EQ(Questions(), before + 2);
  ASSERT_EQ(logic_->CurrentId(), li);
  Data().Edit();
  Field("性别")->SetAsString(Gbk("女"));
  EXPECT_TRUE(logic_->PostRecord());  // itself only: no question
  EXPECT_EQ(Questions(), before + 2);
  dialogs_.Answer(MessageAnswer::No);
  Data().Edit();
  Field("姓名")->SetAsString(Gbk("张三"));
  EXPECT_FALSE(logic_->PostRecord());
  EXPECT_EQ(Questions(), before + 3);
  EXPECT_EQ(Question(before + 2).text, Info().duplicateQuestion);
  Data().Cancel();
  EXPECT_EQ(Count(), 3);
}

// The duplicate question follows every change of the rows, the client's own (written
// or still in its change log) and another connection's: each case changes the register
// holding 甲 and 乙 one way; then a new row named `asked` is asked about and one named
// `free` is not (the other key columns "x" on every row).
TEST_P(RegisterLogicTest, TheDuplicateQuestionFollowsEveryChangeOfTheRows) {
  using Change = std::function<void(int jia)>;
  const auto rename = [this](int id, const char* name) {
    ASSERT_TRUE(Data().Locate(Gbk("自动编号"), platform::Variant(id), 0));
    Data().Edit();
    Field("姓名")->SetAsString(Gbk(name));
  };
  const auto insertElsewhere = [this](platform::access::TADOConnection* connection, const char* name) {
    std::string columns = Gbk("自动编号, 序号"), values = "100, 100";
    for (const std::string& column : Info().keyColumns) {
      columns += ", " + column;
      values += column == Gbk("姓名") ? ", '" + Gbk(name) + "'" : ", 'x'";
    }
    CDataOperate::ExecuteSql(connection, "Insert Into " + Info().table + " (" + columns + ") Values (" + values + ")");
  };
  struct Case {
    const char* what;
    Change change;
    const char* asked;
    const char* free;
  };
  const std::vector<Case> cases = {
      {"hidden by the dataset's filter",
       [&](int) {
         Data().SetFilterText(Gbk("姓名 = '乙'"));
         Data().SetFiltered(true);
       },
       "甲", "丙"},
      {"key edited and written",
       [&](int jia) {
         rename(jia, "丁");
         EXPECT_TRUE(logic_->PostRecord());
       },
       "丁", "甲"},
      {"key edited, still in the change log",
       [&](int jia) {
         Data().AfterPost = nullptr;
         rename(jia, "丁");
         EXPECT_TRUE(logic_->PostRecord());
         EXPECT_EQ(Data().ChangeCount(), 1);
       },
       "丁", "甲"},
      {"edit of the key cancelled",
       [&](int jia) {
         rename(jia, "丁");
         Data().Cancel();
       },
       "甲", "丁"},
      {"new row cancelled",
       [&](int) {
         logic_->AddRecord();
         Fill({Gbk("丁"), "x", "x", "x"});
         Data().Cancel();
       },
       "甲", "丁"},
      {"ticked and deleted",
       [&](int jia) {
         logic_->SetTicked(jia, true);
         dialogs_.Answer(MessageAnswer::Yes);
         logic_->DeleteTicked();
         EXPECT_EQ(Count(), 1);
       },
       "乙", "甲"},
      {"deleted through the dataset",
       [&](int jia) {
         ASSERT_TRUE(Data().Locate(Gbk("自动编号"), platform::Variant(jia), 0));
         Data().Delete();
       },
       "乙", "甲"},
      {"written and read again",
       [&](int jia) {
         rename(jia, "丁");
         EXPECT_TRUE(logic_->PostRecord());
         logic_->ReloadRecords();
       },
       "丁", "甲"},
      {"a row written by another connection after the load",
       [&](int) {
         CGlobalVariant other(ExeDir());
         insertElsewhere(other.GetSharedConnection(), "丁");
       },
       "丁", "丙"},
      {"a row deleted by another connection after the load",
       [&](int jia) {
         CGlobalVariant other(ExeDir());
         CDataOperate::ExecuteSql(other.GetSharedConnection(), "Delete From " + Info().table +
                                                                   Gbk(" Where 自动编号=") + std::to_string(jia));
       },
       "乙", "甲"},
      {"a row written through the same connection", [&](int) { insertElsewhere(Connection(), "丁"); }, "丁", "丙"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDataOperate::ExecuteSql(Connection(), "Delete From " + Info().table);
    logic_ = std::make_unique<RegisterLogic>(
        GetParam(), [this] { return global_.GetSharedConnection(); },
        [] { return RegisterLogic::CoverUnit{"C1", Gbk("单位")}; });
    logic_->ReloadRecords();
    const int jia = Add(Gbk("甲"));
    Add(Gbk("乙"));
    c.change(jia);
    const size_t before = Questions();
    dialogs_.Answer(MessageAnswer::No);
    logic_->AddRecord();
    Fill({Gbk(c.asked), "x", "x", "x"});
    EXPECT_FALSE(logic_->PostRecord());
    EXPECT_EQ(Questions(), before + 1);
    Data().Cancel();
    logic_->AddRecord();
    Fill({Gbk(c.free), "x", "x", "x"});
    EXPECT_TRUE(logic_->PostRecord());
    EXPECT_EQ(Questions(), before + 1);
  }
}

TEST_P(RegisterLogicTest, TextsAsTheyAreStored) {
  logic_->AddRecord();
  Fill({Gbk("甲"), "1", "2", "3"});
  if (GetParam() == RegisterKind::LX) Field("待遇批准文号")->SetAsString(ApprovalNumberTemplate());
  Field("入党时间")->Clear();
  ASSERT_TRUE(logic_->PostRecord());
  const int untouched = logic_->CurrentId();
  logic_->AddRecord();
  Fill({Gbk("乙"), "1", "2", "3"});
  if (GetParam() == RegisterKind::LX) Field("待遇批准文号")->SetAsString(Gbk("干薪字〔 2014 〕 5 号"));
  Field("入党时间")->Clear();
  ASSERT_TRUE(logic_->PostRecord());
  const int edited = logic_->CurrentId();
  const std::string nullText = CDataOperate::QueryString(
      Connection(), Gbk("Select Count(*) From ") + Info().table + Gbk(" Where 入党时间 is null"));
  if (GetParam() == RegisterKind::LX) {
    EXPECT_EQ(Stored(untouched, "待遇批准文号"), ApprovalNumberTemplate());  // keeps its blanks
    EXPECT_EQ(Stored(edited, "待遇批准文号"), Gbk("干薪字〔2014〕5号"));
    EXPECT_EQ(nullText, "2");  // stays null
  } else {
    EXPECT_EQ(nullText, "0");  // every null text becomes empty before the post
    EXPECT_EQ(Count(Gbk(" Where 入党时间=''")), 2);
  }
}

TEST_P(RegisterLogicTest, DeletingTickedRows) {
  logic_->DeleteTicked();
  EXPECT_EQ(Question(0).text, Gbk("请勾选记录后，再按删除按钮"));
  const int a = Add("a"), b = Add("b"), c = Add("c");
  logic_->SetTicked(a, true);
  logic_->SetTicked(c, true);
  dialogs_.Answer(MessageAnswer::No);
  logic_->DeleteTicked();
  EXPECT_EQ(Count(), 3);
  dialogs_.Answer(MessageAnswer::Yes);
  logic_->DeleteTicked();
  EXPECT_EQ(Question(2).text, Gbk("是否删除被勾选的记录？"));
  EXPECT_EQ(Question(2).caption, Gbk("提示"));
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(Stored(b, "姓名"), "b");
  EXPECT_TRUE(logic_->Ticked().empty());
  EXPECT_EQ(Data().ChangeCount(), 0);
}

// Another program changed a ticked row meanwhile: the table refuses its deletion. The
// user is told once, the rows are read again as the table holds them, and no refused
// change lingers to fail later ones.
TEST_P(RegisterLogicTest, ARefusedDeletionIsToldAndTheStoredRowsShow) {
  const int a = Add("a"), b = Add("b"), c = Add("c");
  logic_->SetTicked(a, true);
  logic_->SetTicked(b, true);
  CDataOperate::ExecuteSql(Connection(), "Update " + Info().table + Gbk(" Set 自动编号=9 Where 自动编号=") +
                                             std::to_string(a));
  dialogs_.Answer(MessageAnswer::Yes);
  dialogs_.Answer(MessageAnswer::Ok);
  logic_->DeleteTicked();
  ASSERT_EQ(Questions(), 2u);
  EXPECT_EQ(Question(1).icon, platform::MessageIcon::Error);
  EXPECT_NE(Question(1).text.find(Gbk("删除未能保存")), std::string::npos);
  EXPECT_EQ(Data().ChangeCount(), 0);
  EXPECT_EQ(Data().RecordCount(), Count());
  EXPECT_EQ(logic_->CurrentId(), c);
  Add("d");  // a later change is written
  EXPECT_EQ(Data().ChangeCount(), 0);
  EXPECT_EQ(Data().RecordCount(), Count());
}

// Moving swaps the two numbers, so a gap left by a deletion never makes two rows
// share a number; the rows are not asked about as duplicates.
TEST_P(RegisterLogicTest, MovingSwapsTheNumbersOfTwoRows) {
  dialogs_.Answer(MessageAnswer::Yes);  // the duplicate questions of b and d
  dialogs_.Answer(MessageAnswer::Yes);
  const int a = Add("same"), b = Add("same"), gone = Add("gone"), d = Add("same");
  logic_->SetTicked(gone, true);
  dialogs_.Answer(MessageAnswer::Yes);
  logic_->DeleteTicked();
  const size_t asked = Questions();
  auto number = [&](int id) { return std::stoi(Stored(id, "序号")); };
  ASSERT_EQ(number(d), 4);
  ASSERT_TRUE(Data().Locate(Gbk("自动编号"), platform::Variant(d), 0));
  logic_->MoveUp();
  EXPECT_EQ(number(d), 2);
  EXPECT_EQ(number(b), 4);
  EXPECT_EQ(logic_->CurrentId(), d);
  logic_->ReloadRecords();  // in the order of the numbers
  ASSERT_TRUE(Data().Locate(Gbk("自动编号"), platform::Variant(d), 0));
  logic_->MoveDown();
  EXPECT_EQ(number(d), 4);
  EXPECT_EQ(number(b), 2);
  EXPECT_EQ(Questions(), asked);
  // The first row up and the last row down do nothing.
  logic_->ReloadRecords();
  Data().First();
  logic_->MoveUp();
  Data().Last();
  logic_->MoveDown();
  EXPECT_EQ(number(a), 1);
  EXPECT_EQ(number(d), 4);
}

TEST_P(RegisterLogicTest, TitleClicksTickAllOrSort) {
  const int a = Add(Gbk("乙")), b = Add(Gbk("甲"));
  logic_->SetTicked(a, true);
  logic_->TitleClick("Selected");
  EXPECT_EQ(logic_->Ticked(), (std::set<int32_t>{a, b}));
  Data().First();
  EXPECT_TRUE(Field("Selected")->AsBoolean());  // the tick column follows the ticks
  logic_->TitleClick("SELECTED");
  EXPECT_TRUE(logic_->Ticked().empty());
  EXPECT_FALSE(Field("Selected")->AsBoolean());
  EXPECT_EQ(Data().FindField(Gbk("套表编号")), nullptr);  // neither shown nor written
  logic_->TitleClick(Gbk("姓名"));
  EXPECT_EQ(Data().IndexFieldNames(), Gbk("姓名;序号"));
  EXPECT_EQ(logic_->SortedColumn(), Gbk("姓名"));
  EXPECT_EQ(Column("姓名"), (std::vector<std::string>{Gbk("甲"), Gbk("乙")}));  // 甲 jia before 乙 yi
  logic_->TitleClick(Gbk("序号"));
  EXPECT_EQ(Data().IndexFieldNames(), Gbk("序号"));
}

// Nameless groups are passed over: they no longer hide the real duplicates.
TEST_P(RegisterLogicTest, DeletingDuplicatesKeepsTheLargestNumber) {
  logic_->DeleteDuplicates();
  EXPECT_EQ(Question(0).text, Info().noDuplicatesMessage);
  for (int i = 0; i < 5; ++i) dialogs_.Answer(MessageAnswer::Yes);  // the duplicate questions at post
  Add("");
  Add("");
  Add(Gbk("张三"));
  Add(Gbk("张三"));
  const int kept = Add(Gbk("张三"));
  Add(Gbk("李四"));
  dialogs_.Answer(MessageAnswer::Yes);
  logic_->DeleteDuplicates();
  EXPECT_EQ(Count(Gbk(" Where 姓名='张三'")), 1);
  EXPECT_EQ(Stored(kept, "姓名"), Gbk("张三"));
  EXPECT_EQ(Count(), 4);  // the two nameless rows stay
  const size_t asked = Questions();
  logic_->DeleteDuplicates();  // only the nameless group is left
  EXPECT_EQ(Question(asked).text, Info().noDuplicatesMessage);
}

TEST_P(RegisterLogicTest, RenumberingFollowsTheSearchAndTheSort) {
  Add(Gbk("丙"), "p");
  Add(Gbk("甲"), "q");
  Add(Gbk("乙"), "q");
  logic_->TitleClick(Gbk("姓名"));
  logic_->RenumberRecords();
  EXPECT_EQ(Column("序号"), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(Column("姓名"), (std::vector<std::string>{Gbk("丙"), Gbk("甲"), Gbk("乙")}));
  EXPECT_EQ(Stored(1, "序号"), "1");
  // Under a search condition only the shown rows are numbered, from 1.
  logic_->TitleClick(Gbk("序号"));
  TccStringSearchField& second = logic_->SearchRows().back();
  second.SetState(CheckState::Checked);
  second.ComboBox1().Text = "x";
  TccStringSearchField& name = logic_->SearchRows()[0];
  name.SetState(CheckState::Checked);
  name.SetOperaName(Gbk("不等于"));
  name.ComboBox1().Text = Gbk("丙");
  second.SetState(CheckState::Unchecked);
  logic_->ReloadRecords();
  ASSERT_EQ(Data().RecordCount(), 2);
  logic_->RebuildNumbers();
  EXPECT_EQ(Column("序号"), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(Count(Gbk(" Where 序号=1")), 2);  // 丙 keeps its 1 outside the search
}

TEST_P(RegisterLogicTest, FindByNameAndFindAgainLandOnTheFirstMatch) {
  Add(Gbk("张一"));
  const int first = Add(Gbk("李三"));
  Add(Gbk("李四"));
  dialogs_.AnswerInput(Gbk("李"));
  logic_->FindByName();
  EXPECT_EQ(logic_->CurrentId(), first);
  Data().Last();
  logic_->FindAgain();
  EXPECT_EQ(logic_->CurrentId(), first);
  dialogs_.AnswerInput(std::nullopt);  // cancelled: the name stays
  logic_->FindByName();
  EXPECT_EQ(logic_->CurrentId(), first);
  EXPECT_EQ(std::get<platform::InputRequest>(dialogs_.Questions().back()).text, Gbk("李"));
}

TEST_P(RegisterLogicTest, CloseCheckLetsOnlyTheOptionalColumnsBeEmpty) {
  EXPECT_TRUE(logic_->AllRowsComplete());
  Add("a");
  for (const std::string& column : Info().mayBeEmpty) {
    Data().Edit();
    Data().FieldByName(column)->SetAsString("");
    ASSERT_TRUE(logic_->PostRecord());
  }
  EXPECT_TRUE(logic_->AllRowsComplete());
  const int second = Add("b");
  Data().Edit();
  Field("是否在京")->Clear();
  ASSERT_TRUE(logic_->PostRecord());
  Data().First();
  EXPECT_FALSE(logic_->AllRowsComplete());
  EXPECT_EQ(logic_->CurrentId(), second);  // the offending row is current
}

TEST_P(RegisterLogicTest, BlankRowsAreThoseWithoutABirthDate) {
  Add("a");
  logic_->DeleteBlankRecords();
  EXPECT_EQ(Question(0).text, Gbk("没有出生年月为空的记录，无需删除！"));
  CDataOperate::ExecuteSql(Connection(), "Insert Into " + Info().table + Gbk(" (自动编号, 序号, 出生年月) Values (7, 7, '')"));
  CDataOperate::ExecuteSql(Connection(), "Insert Into " + Info().table + Gbk(" (自动编号, 序号) Values (8, 8)"));
  dialogs_.Answer(MessageAnswer::Yes);
  logic_->DeleteBlankRecords();
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(std::get<platform::MessageRequest>(dialogs_.Questions().back()).text, Gbk("完成"));
}

// Two programs that took one largest number: the table refuses the second row and
// the user is told; the rows are read again as stored, so that the refused change
// does not fail every later one, and the refused row comes back in editing with a
// fresh number, to be posted again.
TEST_P(RegisterLogicTest, ATakenNumberIsRefusedAndTheRowStaysInEditing) {
  Add("a");
  logic_->AddRecord();
  Fill({"b", "1", "2", "3"});
  CDataOperate::ExecuteSql(Connection(), "Insert Into " + Info().table + Gbk(" (自动编号, 序号) Values (2, 2)"));
  dialogs_.Answer(MessageAnswer::Ok);
  EXPECT_FALSE(logic_->PostRecord());
  EXPECT_EQ(Question(0).icon, platform::MessageIcon::Error);
  EXPECT_NE(Question(0).text.find(Info().table), std::string::npos);
  EXPECT_EQ(Data().ChangeCount(), 0);
  EXPECT_EQ(Data().State(), platform::dsInsert);
  EXPECT_EQ(Data().FieldByName(Gbk("自动编号"))->AsInteger(), 3);
  EXPECT_EQ(Data().FieldByName(Info().keyColumns[0])->AsString(), "b");
  EXPECT_EQ(Count(), 2);
  EXPECT_TRUE(logic_->PostRecord());
  EXPECT_EQ(Count(), 3);
  EXPECT_EQ(Data().ChangeCount(), 0);
}

TEST_P(RegisterLogicTest, TreatmentCellsAndChoices) {
  const bool lx = GetParam() == RegisterKind::LX;
  EXPECT_EQ(logic_->CellIsRed(Gbk("现享受待遇"), ""), lx);
  EXPECT_EQ(logic_->CellIsRed(Gbk("现享受待遇"), Gbk("other")), lx);
  EXPECT_FALSE(logic_->CellIsRed(Gbk("现享受待遇"), TreatChoices()[2]));
  EXPECT_FALSE(logic_->CellIsRed(Gbk("姓名"), ""));
  if (lx) {
    Add("a");
    EXPECT_EQ(logic_->TreatmentChoices(), (std::vector<std::string>{TreatChoices()[0]}));
  }
}

INSTANTIATE_TEST_SUITE_P(BothRegisters, RegisterLogicTest, ::testing::Values(RegisterKind::LX, RegisterKind::TX),
                         [](const auto& info) { return info.param == RegisterKind::LX ? "LX" : "TX"; });

}  // namespace
