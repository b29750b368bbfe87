// A clerk's whole day with the tool in one program, on installations made by the set-up
// step: the cover kept by Brelon across a restart and printed; in Tarnel rows added and
// edited through the grid, sorted, searched, renumbered, their duplicates deleted,
// saved as a workbook, printed, a second installation's report file received and the
// persons of a subsystem database read. Every step is checked in the window and in the
// working file read back.

#include <QApplication>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "engine/sql/KORVELTb.h"
#include "platform/access/AccessFile.h"
#include "platform/access/TADOConnection.h"
#include "platform/dataset/TField.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/documents/XlsxReader.h"
#include "platform/files/WinPath.h"
#include "platform/qt/DataSetModel.h"
#include "platform/qt/QtText.h"
#include "platform/qt/SuitePrinter.h"
#include "platform/qt/tests/ModalDriver.h"
#include "platform/system/ProgramStart.h"
#include "platform/tests/CommandOutput.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "tools/common/CDataOperate.h"
#include "tools/common/CGlobalVariant.h"
#include "tools/cover_register/ReportExchange.h"
#include "tools/cover_register/ToolsInstallation.h"
#include "tools/cover_register/forms/Tfrm_Main.h"
#include "tools/cover_register/forms/Tfrm_SelectSubSys.h"
#include "tools/cover_register/forms/tests/ToolWindows.h"

using namespace tools;
using namespace tools::cover_register;
using platform::Gbk;

namespace {

// Gives the test two complete installations in one temporary folder, "own" for the windows and
// "sender" for the report file, with drive C mapped into the same folder. Dialog questions are
// answered by a script and opened documents are only recorded. The drive roots, TMPDIR, the
// document hooks and the printer are process-wide, so SetUp keeps the old TMPDIR and hooks and
// TearDown puts them back.
class ClerkFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel::InitializeKORVELTb();
    std::filesystem::create_directories(folder_.Linux("c"));
    std::filesystem::create_directories(folder_.Linux("tmp"));
    platform::SetDriveRoot('C', folder_.Linux("c"));
    for (const char* side : {"own", "sender"}) {
      std::filesystem::create_directories(folder_.Linux(side) + "/public");
      ToolsInstallation(folder_.Win(side)).Complete();
    }
    const char* tmp = std::getenv("TMPDIR");
    // Copied into a string before setenv, which may invalidate the pointer getenv returned. Unset
    // and empty both become an empty text, and TearDown then removes the variable.
    keptTmp_ = tmp ? tmp : "";
    ::setenv("TMPDIR", folder_.Linux("tmp").c_str(), 1);
    // The setter hands back the opener it replaces. The new one captures this fixture, so it must
    // be replaced again before the fixture is destroyed.
    keptOpener_ = platform::SetDocumentOpener([this](const std::string& path) {
      opened_.push_back(path);
      return true;
    });
    keptCheck_ = platform::SetDocumentProgramCheck([](const std::string&) { return true; });
    platform::SuitePrinter::Instance().Reset();
  }
  void TearDown() override {
    platform::SuitePrinter::Instance().Reset();
    platform::SetDocumentOpener(keptOpener_);
    platform::SetDocumentProgramCheck(keptCheck_);
    if (keptTmp_.empty()) ::unsetenv("TMPDIR");
    else ::setenv("TMPDIR", keptTmp_.c_str(), 1);
    platform::ClearDriveRoots();
    korvel::FinalizeKORVELTb();
  }

  // Each call opens the same "own" installation, so whatever one window saved is what the next one
  // loads.
  std::unique_ptr<Tfrm_Main> Open(bool registerMode) { return toolwindows::OpenToolWindow(folder_.Win("own"), registerMode); }
  // The window as a user sees it, beside the test program.
  static void Shot(QWidget& widget, const std::string& name) {
    // Pending layout and paint events are handled first, or the picture could show an unfinished
    // window. The platform name keeps runs apart: "brelon" becomes flow-brelon.png under xcb and
    // flow-brelon-offscreen.png under offscreen.
    QApplication::processEvents();
    const std::string platformName = QApplication::platformName().toStdString();
    widget.grab().save(QString::fromStdString(std::string(TEST_HELPER_DIR) + "/flow-" + name +
                                              (platformName == "xcb" ? "" : "-" + platformName) + ".png"));
  }
  // The grid column showing a register column (the tick column is 0).
  static int ColumnOf(TFrame_RegisterInfo& frame, const char* column) {
    const auto& columns = frame.Logic().Info().gridColumns;
    // The + 1 skips the tick column: the first register column, at index 0, is grid column 1. An
    // unknown name gives a column past the last register column, not an error.
    return static_cast<int>(std::find(columns.begin(), columns.end(), Gbk(column)) - columns.begin()) + 1;
  }
  // Types `text` into a grid cell as an editor hands it over.
  static void Type(TFrame_RegisterInfo& frame, int row, const char* column, const char* text) {
    QAbstractItemModel* model = frame.wwDBGrid1->model();
    const int shown = ColumnOf(frame, column);
    // A failed assertion leaves only this helper; the test goes on with its next statement.
    ASSERT_TRUE(model->setData(model->index(row, shown), QString::fromUtf8(text)))
        << column << " row " << row << " of " << model->rowCount() << " flags " << model->flags(model->index(row, shown));
  }
  static platform::DataSetModel& Model(TFrame_RegisterInfo& frame) {
    return *static_cast<platform::DataSetModel*>(frame.wwDBGrid1->model());
  }
  static int CurrentRow(TFrame_RegisterInfo& frame) { return Model(frame).CurrentRow(); }
  // What the working file holds: `columns` of the register, by 序号.
  std::vector<std::string> Stored(const char* table, const char* columns) {
    // Reads the file and not the window, so a row still being typed is missing until it is posted.
    // Fields are joined by a bar, as in "1|王五|男|甲单位".
    return toolwindows::StoredRows(folder_.Win("own\\data\\vkq.dat"), table, columns, "序号");
  }
  std::vector<std::string> Shown(platform::TClientDataSet& rows, const char* column) {
    // Follows the order and filter the data set has now, and leaves its cursor at the end; a step
    // that needs a certain row must move there again afterwards.
    std::vector<std::string> values;
    for (rows.First(); !rows.Eof(); rows.Next()) values.push_back(platform::GbkToUtf8(rows.FieldByName(Gbk(column))->AsString()));
    return values;
  }
  std::vector<std::string> Messages() const {
    // The list grows over the whole test, so later steps look at its last entry or compare its
    // size before and after.
    std::vector<std::string> texts;
    for (const auto& message : dialogs_.Messages()) texts.push_back(platform::GbkToUtf8(message.text));
    return texts;
  }
  std::string PdfText(const std::string& pdf) {
    return platform::tests::CommandOutput("pdftotext -layout '" + folder_.Linux(pdf) + "' -");
  }
  void PrintFromPreview(Tfrm_Main& window, const std::string& pdf, const std::string& shot) {
    platform::SuitePrinter::Instance().SetPdfFile(folder_.Linux(pdf));
    // Registered before the click, because the click blocks while the preview is open. The
    // callback prints, then rejects the preview so that the click can return.
    platform::WhenShown<QPrintPreviewDialog>([&](QPrintPreviewDialog* preview) {
      preview->resize(1100, 700);
      Shot(*preview, shot);
      preview->findChild<QPrintPreviewWidget*>()->print();
      preview->reject();
    });
    window.btn_Print->click();
    ASSERT_TRUE(std::filesystem::exists(folder_.Linux(pdf)));
    // The page pictures are only for looking at; no assertion depends on them.
    platform::tests::CommandOutput("pdftoppm -png -r 60 '" + folder_.Linux(pdf) + "' '" +
                                   std::string(TEST_HELPER_DIR) + "/flow-" + shot + "-page'");
  }

  platform::TempTestFolder folder_;
  platform::ScriptedDialogService dialogs_;
  // Declared after dialogs_, so the scripted service exists before it is put to use and is still
  // there when this member is destroyed.
  platform::ScopedDialogService use_{dialogs_};
  std::vector<std::string> opened_;
  std::string keptTmp_;
  platform::DocumentOpener keptOpener_;
  platform::DocumentProgramCheck keptCheck_;
};

// One long story in which each step starts from the rows the previous one left, so changing a
// person, a number or a deletion shifts the expected values further down. The sections cannot be
// reordered or run alone.
TEST_F(ClerkFlowTest, CoverThenRegistersInOneProgram) {
  // --- Brelon: the cover filled, kept across a restart, printed.
  {
    auto brelon = Open(false);
    TFrame_Brelon& cover = *brelon->Frame_Brelon1;
    cover.edt_Year->setText("2014");
    cover.edt_UnitName->setText(QStringLiteral("甲单位"));
    cover.edt_UnitLeader->setText(QStringLiteral("张三"));
    cover.edt_Reporter->setText(QStringLiteral("李四"));
    cover.edt_Time->setText("20150110");
    cover.edt_Tel->setText("01088886666");
    cover.edt_Mobile->setText("13900001111");
    Shot(*brelon, "brelon");
    // close() returns true only when the window agrees to close, which in this mode includes
    // saving the cover. The block then destroys the window, so the next one has to load its values
    // from the file.
    EXPECT_TRUE(brelon->close());
  }
  {
    auto brelon = Open(false);
    TFrame_Brelon& cover = *brelon->Frame_Brelon1;
    EXPECT_EQ(cover.edt_Year->text(), "2014");
    EXPECT_EQ(cover.edt_UnitName->text(), QStringLiteral("甲单位"));
    EXPECT_EQ(cover.edt_UnitLeader->text(), QStringLiteral("张三"));
    // Typed as 20150110 above; the reloaded cover shows the date written out.
    EXPECT_EQ(cover.edt_Time->text(), QStringLiteral("2015年01月10日"));
    EXPECT_EQ(cover.edt_Mobile->text(), "13900001111");
    PrintFromPreview(*brelon, "cover.pdf", "cover-preview");
    const std::string text = PdfText("cover.pdf");
    EXPECT_NE(text.find("甲单位"), std::string::npos) << text;
    EXPECT_NE(text.find("张三"), std::string::npos) << text;
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(brelon->close());
  }
  EXPECT_EQ(Stored("封面信息", "序号, 填报单位, 负责人"), (std::vector<std::string>{"1|甲单位|张三"}));

  // --- Tarnel: rows added and edited through the grid.
  auto tarnel = Open(true);
  TFrame_RegisterInfo& lx = *tarnel->Frame_LXInfo1;
  TFrame_RegisterInfo& tx = *tarnel->Frame_TXInfo1;
  EXPECT_EQ(lx.Logic().DataSet().RecordCount(), 0);
  struct Person {
    const char *name, *sex, *born, *unit;
  };
  const Person retired[] = {{"王五", "男", "19300101", "某局局长"},
                            {"赵六", "女", "19280305", "某厅厅长"},
                            {"孙七", "男", "19290707", "某部部长"}};
  for (const Person& p : retired) {
    lx.btn_Add->click();
    // Asked for after the click, since the added row is then the current one and its position need
    // not be assumed.
    const int row = CurrentRow(lx);
    Type(lx, row, "姓名", p.name);
    Type(lx, row, "性别", p.sex);
    Type(lx, row, "出生年月", p.born);
    Type(lx, row, "离休时工作单位及职务", p.unit);
  }
  // The next 新增 posted each row; a click on another row posts the last one.
  Model(lx).MoveToRow(0);
  Shot(*tarnel, "tarnel-lx");
  // Every cell of a new row shows its whole text, the approval number's template too.
  for (int column = 1; column < lx.wwDBGrid1->model()->columnCount(); ++column) {
    const QString text = lx.wwDBGrid1->model()->index(0, column).data().toString();
    // Eight pixels are kept for the cell's margins: a text 92 pixels wide needs a column of at
    // least 100.
    EXPECT_LE(lx.wwDBGrid1->fontMetrics().horizontalAdvance(text) + 8, lx.wwDBGrid1->columnWidth(column))
        << text.toStdString();
  }
  // 填报单位 was never typed here; 甲单位 is the unit saved with the cover in the first part.
  EXPECT_EQ(Stored("离休省级干部登记表", "序号, 姓名, 性别, 填报单位"),
            (std::vector<std::string>{"1|王五|男|甲单位", "2|赵六|女|甲单位", "3|孙七|男|甲单位"}));
  // An edit of a stored row.
  Type(lx, 0, "离休时工作单位及职务", "某局副局长");
  Model(lx).MoveToRow(1);
  // Leaving row 0 posts its edit, and front() is that row because the result is ordered by 序号.
  EXPECT_EQ(Stored("离休省级干部登记表", "姓名, 离休时工作单位及职务").front(), "王五|某局副局长");

  tarnel->PageControl1->setCurrentIndex(2);
  tx.btn_Add->click();
  Type(tx, 0, "姓名", "周八");
  Type(tx, 0, "出生年月", "19400202");
  // The last value typed into the cell's own editor, then a click on 立即搜索, which
  // takes the focus from the editor: the row is posted before the search reloads.
  const QModelIndex unitCell = tx.wwDBGrid1->model()->index(0, ColumnOf(tx, "单位名称"));
  // The grid gets the focus first so that the opened editor receives it, as the lookup through
  // focusWidget needs.
  tx.wwDBGrid1->setFocus();
  tx.wwDBGrid1->setCurrentIndex(unitCell);
  tx.wwDBGrid1->edit(unitCell);
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_TRUE(editor);
  editor->setText(QStringLiteral("某委"));
  // click() from code does not move the focus as a real mouse click would, so the focus is moved
  // by hand; this is what makes the editor hand over its text.
  tx.ccSearchFieldsPanel1->DoneButton->setFocus(Qt::MouseFocusReason);
  tx.ccSearchFieldsPanel1->DoneButton->click();
  EXPECT_EQ(Stored("退休省级干部登记表", "序号, 姓名, 单位名称, 填报单位"),
            (std::vector<std::string>{"1|周八|某委|甲单位"}));
  tarnel->PageControl1->setCurrentIndex(1);

  // --- Sorted by a title click on 出生年月, then back by 序号.
  lx.wwDBGrid1->OnTitleClick(ColumnOf(lx, "出生年月"));
  // Ascending by date: 19280305, 19290707, 19300101.
  EXPECT_EQ(Shown(lx.Logic().DataSet(), "姓名"), (std::vector<std::string>{"赵六", "孙七", "王五"}));
  EXPECT_EQ(lx.wwDBGrid1->model()->index(0, 2).data().toString(), QStringLiteral("赵六"));
  lx.wwDBGrid1->OnTitleClick(1);  // 序号
  EXPECT_EQ(Shown(lx.Logic().DataSet(), "姓名"), (std::vector<std::string>{"王五", "赵六", "孙七"}));

  // --- Searched with two conditions: 性别 等于 男 and 姓名 包含 七.
  auto& rows = lx.ccSearchFieldsPanel1->Rows;
  // Both conditions must hold: 王五 and 孙七 are the men, and only 孙七 also has 七 in the name.
  // Unticking the name row below brings 王五 back.
  rows[1]->CheckBox->setChecked(true);
  rows[1]->OperaComboBox->setCurrentText(QStringLiteral("等于"));
  rows[1]->ComboBox1->setCurrentText(QStringLiteral("男"));
  rows[0]->CheckBox->setChecked(true);
  rows[0]->OperaComboBox->setCurrentText(QStringLiteral("包含"));
  rows[0]->ComboBox1->setCurrentText(QStringLiteral("七"));
  lx.ccSearchFieldsPanel1->DoneButton->click();
  EXPECT_EQ(Shown(lx.Logic().DataSet(), "姓名"), (std::vector<std::string>{"孙七"}));
  QTest::mouseClick(lx.SideChannel1->CaptionStrip, Qt::LeftButton);
  Shot(*tarnel, "tarnel-search");
  rows[0]->CheckBox->setChecked(false);
  lx.ccSearchFieldsPanel1->DoneButton->click();
  EXPECT_EQ(Shown(lx.Logic().DataSet(), "姓名"), (std::vector<std::string>{"王五", "孙七"}));
  rows[1]->CheckBox->setChecked(false);
  // 出生年月 介于 two dates and 姓名 属于 a list.
  rows[2]->CheckBox->setChecked(true);
  rows[2]->OperaComboBox->setCurrentText(QStringLiteral("介于"));
  // The range holds 孙七 (19290707) and 王五 (19300101), the list holds 王五 and 赵六, so only 王五 meets
  // both.
  rows[2]->ComboBox1->setCurrentText("19290101");
  rows[2]->ComboBox2->setCurrentText("19301231");
  rows[0]->CheckBox->setChecked(true);
  rows[0]->OperaComboBox->setCurrentText(QStringLiteral("属于"));
  rows[0]->ComboBox1->setCurrentText(QStringLiteral("王五, 赵六"));
  lx.ccSearchFieldsPanel1->DoneButton->click();
  EXPECT_EQ(Shown(lx.Logic().DataSet(), "姓名"), (std::vector<std::string>{"王五"}));
  rows[0]->CheckBox->setChecked(false);
  rows[2]->CheckBox->setChecked(false);
  QTest::mouseClick(lx.SideChannel1->CaptionStrip, Qt::LeftButton);
  lx.ccSearchFieldsPanel1->DoneButton->click();
  // The searches are off again and all three rows are back; the steps below count on that, so the
  // test stops here otherwise.
  ASSERT_EQ(lx.Logic().DataSet().RecordCount(), 3);

  // --- Renumbered after a delete left a gap, in the order shown.
  lx.Logic().DataSet().First();
  lx.Logic().SetTicked(lx.Logic().CurrentId(), true);  // 王五
  // Answers are scripted before the click, because the question comes up and has to be answered
  // while the click is still running.
  dialogs_.Answer(platform::MessageAnswer::Yes);
  lx.btn_Delete->click();
  EXPECT_EQ(Stored("离休省级干部登记表", "序号, 姓名"), (std::vector<std::string>{"2|赵六", "3|孙七"}));
  lx.btn_ReBuildXH->click();
  EXPECT_EQ(Stored("离休省级干部登记表", "序号, 姓名"), (std::vector<std::string>{"1|赵六", "2|孙七"}));
  EXPECT_EQ(Messages().back(), "完成");

  // --- Duplicates: a second 赵六 (saved after the question) deleted, the larger 序号 kept.
  lx.btn_Add->click();
  const int added = CurrentRow(lx);
  Type(lx, added, "姓名", "赵六");
  Type(lx, added, "出生年月", "19280305");
  Type(lx, added, "离休时工作单位及职务", "某厅厅长");
  // This answer is for the question about saving a duplicate; the second Yes below is for the
  // deletion.
  dialogs_.Answer(platform::MessageAnswer::Yes);
  EXPECT_TRUE(lx.Logic().PostRecord());
  dialogs_.Answer(platform::MessageAnswer::Yes);
  lx.btn_DeleteDualRecord->click();
  // Before the deletion the rows are 1 赵六, 2 孙七 and 3 赵六. Row 1 goes, and the others keep their
  // numbers, so the gap at 1 stays.
  EXPECT_EQ(Stored("离休省级干部登记表", "序号, 姓名"), (std::vector<std::string>{"2|孙七", "3|赵六"}));
  EXPECT_EQ(lx.Logic().DataSet().RecordCount(), 2);

  // --- 另存为Xls: the workbook opened holds the rows shown.
  opened_.clear();
  lx.btn_SaveAsXls->click();
  ASSERT_EQ(opened_.size(), 1u) << (Messages().empty() ? "" : Messages().back());
  std::filesystem::copy_file(platform::WinPathToLinux(opened_[0]), std::string(TEST_HELPER_DIR) + "/flow-register.xlsx",
                             std::filesystem::copy_options::overwrite_existing);
  const auto book = platform::ReadXlsx(opened_[0]);
  ASSERT_TRUE(book);
  std::string sheetText;
  // The bar after each cell keeps neighbouring texts apart, so a name cannot be found by accident
  // across two cells.
  for (const auto& [at, cell] : book->sheets[0].cells) sheetText += platform::GbkToUtf8(cell.text) + "|";
  EXPECT_NE(sheetText.find("孙七"), std::string::npos);
  EXPECT_NE(sheetText.find("赵六"), std::string::npos);
  EXPECT_EQ(sheetText.find("王五"), std::string::npos);

  // --- Printed into a PDF.
  const size_t before = dialogs_.Messages().size();
  PrintFromPreview(*tarnel, "registers.pdf", "register-preview");
  const std::string printed = PdfText("registers.pdf");
  EXPECT_NE(printed.find("孙七"), std::string::npos);
  EXPECT_NE(printed.find("周八"), std::string::npos);
  EXPECT_NE(printed.find("甲单位"), std::string::npos);
  EXPECT_EQ(dialogs_.Messages().size(), before);

  // --- 接收 of a report file written by a second installation.
  {
    // Declared first in the block because both registers and the exchange use its connection; they
    // are destroyed before it. The block ends before the receiving starts, so the sender's objects
    // are gone by then.
    CGlobalVariant sender(folder_.Win("sender") + "\\");
    CDataOperate::ExecuteSql(sender.GetSharedConnection(),
                             Gbk("Insert Into 封面信息 (序号, 填报单位) Values (1, '乙单位')"));
    RegisterLogic senderLx(RegisterKind::LX, [&] { return sender.GetSharedConnection(); },
                           [] { return RegisterLogic::CoverUnit{"", Gbk("乙单位")}; });
    RegisterLogic senderTx(RegisterKind::TX, [&] { return sender.GetSharedConnection(); },
                           [] { return RegisterLogic::CoverUnit{"", Gbk("乙单位")}; });
    senderLx.ReloadRecords();
    senderTx.ReloadRecords();
    senderLx.AddRecord();
    // Set directly on the data set, without a window, so PostRecord has to be called explicitly to
    // store the row.
    senderLx.DataSet().FieldByName(Gbk("姓名"))->SetAsString(Gbk("吴九"));
    ASSERT_TRUE(senderLx.PostRecord());
    ReportExchange exchange(folder_.Win("sender") + "\\", sender.GetSharedConnection(), senderLx, senderTx);
    ASSERT_TRUE(exchange.WriteReport("C:\\vkqsb.dat"));
  }
  dialogs_.AnswerFile("C:\\vkqsb.dat");
  tarnel->btn_LXImport->click();
  // The received person gets 4, following the largest own number 3, and keeps the sender's unit
  // instead of taking 甲单位.
  EXPECT_EQ(Stored("离休省级干部登记表", "序号, 姓名, 填报单位"),
            (std::vector<std::string>{"2|孙七|甲单位", "3|赵六|甲单位", "4|吴九|乙单位"}));
  EXPECT_EQ(Shown(lx.Logic().DataSet(), "姓名"), (std::vector<std::string>{"孙七", "赵六", "吴九"}));
  // Receiving adds the sender's unit as a second cover row and leaves the own cover as row 1.
  EXPECT_EQ(Stored("封面信息", "序号, 填报单位"), (std::vector<std::string>{"1|甲单位", "2|乙单位"}));

  // --- 从库中读取 from a subsystem database.
  platform::access::CreateAccessDatabase(folder_.Win("own\\Data\\Tovu_SYS.mdb"));
  platform::access::CreateAccessDatabase(folder_.Win("own\\Data\\TOVU_DAT01.mdb"));
  {
    // Both connections live only in this block and are gone before the window reads the databases.
    // The ANO '01' in the list corresponds to the digits in TOVU_DAT01.mdb, where the one person
    // is stored.
    platform::access::TADOConnection list;
    list.SetConnectionString(AccessConnectionString(folder_.Win("own\\Data\\Tovu_SYS.mdb")));
    list.Execute("Create Table TOVU_SysName (NAME Varchar(16), ANO Varchar(2), SC Varchar(1), USED Decimal(3))");
    list.Execute(Gbk("Insert Into TOVU_SysName Values ('离退休干部', '01', '1', 1)"));
    platform::access::TADOConnection persons;
    persons.SetConnectionString(AccessConnectionString(folder_.Win("own\\Data\\TOVU_DAT01.mdb")));
    persons.Execute(
        "Create Table A51 (A5101 Varchar(40), A5102 Varchar(4), A5105 Varchar(20), A5128 Varchar(20), "
        "A5122 Varchar(20), A5162 Varchar(20), A5135A Varchar(80), A5155A Varchar(80), A5164 Varchar(4), "
        "A5166 Varchar(20), A5198 Varchar(4), A5182 Varchar(4), A5183 Varchar(4))");
    persons.Execute(Gbk("Insert Into A51 Values ('郑十', '1', '19200101', '', '', '', '某局', '局长', '13', '', '1', "
                        "'51', '0')"));
  }
  // Also registered ahead of the click that opens the dialog. The cast to a reference throws if
  // some other modal window appears, instead of working on the wrong one.
  platform::WhenModalShown([](QWidget* shown) {
    auto& dialog = dynamic_cast<Tfrm_SelectSubSys&>(*shown);
    // Record numbers start at 1. The tick is set through the list, since ToggleCurrent acts on the
    // current record, and the button then runs the same confirmation a user would meet.
    dialog.List().DataSet().SetRecNo(1);
    dialog.List().ToggleCurrent();
    dialog.btn_Ok->click();
  });
  lx.btn_ReadFromDB->click();
  // Appended after the received row 4, hence 5; the message counts the single person inserted
  // above.
  EXPECT_EQ(Stored("离休省级干部登记表", "序号, 姓名").back(), "5|郑十");
  EXPECT_EQ(Messages().back(), "操作已完成！共从库中读取到1条记录\r\n\r\n请修改待遇批准文号");
  Shot(*tarnel, "tarnel-end");
}

}  // namespace
