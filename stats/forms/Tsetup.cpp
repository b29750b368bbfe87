/*
 * Edits the look settings and, with the administrator right, the user table in one tabbed dialog.
 * showEvent() loads the colours and switches from the settings at each show, and button1Click()
 * copies the widgets back, has the settings file rewritten and refreshes the main window. The two
 * file boxes are filled at construction instead, and their paths pass through pictureFile_ and
 * musicFile_ in both directions. The user table goes its own way: s1Show() opens it and done()
 * closes it, whichever button ends the dialog.
 */
#include "stats/forms/Tsetup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/dialogs/DialogService.h"
#include "platform/files/ShownPathText.h"
#include "platform/text/Gbk.h"
#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/TDataSource.h"
#include "platform/qt/DataSetGrid.h"
#include "platform/qt/DataSetModel.h"
#include "platform/qt/FontMapping.h"
#include "platform/qt/QtText.h"
#include "stats/ColorHex.h"
#include "stats/forms/ColorBox.h"
#include "stats/UserTable.h"
#include "stats/forms/Tmain.h"

using platform::Text;

namespace stats {

namespace {

// A pair of radio buttons "开" / "关" of their own group.
std::pair<QRadioButton*, QRadioButton*> OnOffPair(QWidget* parent) {
  auto* on = new QRadioButton(Text("开"), parent);
  auto* off = new QRadioButton(Text("关"), parent);
  // The group limits exclusion to this pair. Radio buttons without a group exclude all their
  // siblings under the same parent, so the two pairs on one tab would allow only one checked
  // button among the four.
  auto* group = new QButtonGroup(parent);
  group->addButton(on);
  group->addButton(off);
  return {on, off};
}

}  // namespace

Tsetup::Tsetup(Tmain& main, QWidget* parent)
    : QDialog(parent),
      pasdbf(std::make_unique<korvel::TKORVELTable>()),
      main_(main),
      userSource_(std::make_unique<platform::TDataSource>()) {
  setObjectName("Tsetup");
  setWindowTitle(Text("系统参数设置"));
  page = new QTabWidget(this);
  page->setObjectName("page");
  // Without the right, s1, userModel_ and DBGrid1 stay null, which is why later code tests them
  // before use.
  if (main_.Data().adminRight()) page->addTab(s1 = MakePasswordTab(), Text("  『密码设置』  "));
  page->addTab(s2 = MakeBackgroundTab(), Text("  『背景参数』  "));
  page->addTab(s3 = MakeOtherTab(), Text("  『其  它』  "));
  // Connected only after the tabs are in place: adding the first tab to an empty QTabWidget
  // already emits currentChanged, which would open the user table during construction.
  connect(page, &QTabWidget::currentChanged, this, [this] {
    if (s1 && page->currentWidget() == s1) s1Show();
  });

  button1 = new QPushButton(Text("&Y.确定"), this);
  button1->setDefault(true);
  button2 = new QPushButton(Text("&N.取消"), this);
  // The settings are stored before accept(), which ends in done() and closes the user table.
  connect(button1, &QPushButton::clicked, this, [this] {
    button1Click();
    accept();
  });
  connect(button2, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(button1);
  buttons->addWidget(button2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(page);
  layout->addLayout(buttons);
  resize(520, 340);

  // The file boxes are filled once; their texts stay until the program ends.
  Edit1->setText(platform::ToQString(pictureFile_.Show(main_.Data().settings().pictureFile)));
  Edit2->setText(platform::ToQString(musicFile_.Show(main_.Data().settings().musicFile)));
}

Tsetup::~Tsetup() {
  // The grid and its model go with the dialog's children, after the user table.
  if (userModel_) userModel_->SetDataSource(nullptr);
  if (DBGrid1) DBGrid1->SetDataSetModel(nullptr);
}

QWidget* Tsetup::MakePasswordTab() {
  auto* tab = new QWidget;
  // The data runs from pasdbf through userSource_ and userModel_ to DBGrid1. The table is not
  // opened here; the grid gets its rows once s1Show() opens it.
  userSource_->SetDataSet(pasdbf.get());
  userModel_ = new platform::DataSetModel(this);
  // The column is masked by its name, so this can be set before the table is open.
  userModel_->SetMasked(platform::Gbk("密码"), true);
  userModel_->SetDataSource(userSource_.get());
  DBGrid1 = new platform::DataSetGrid(tab);
  DBGrid1->setObjectName("DBGrid1");
  QFont font = platform::SongTiPixelFont(14);
  DBGrid1->setFont(font);
  font.setBold(true);
  DBGrid1->horizontalHeader()->setFont(font);
  DBGrid1->SetDataSetModel(userModel_);
  auto* layout = new QVBoxLayout(tab);
  layout->addWidget(DBGrid1);
  return tab;
}

QWidget* Tsetup::MakeBackgroundTab() {
  auto* tab = new QWidget;
  fcColorCombo1 = new ColorBox(tab);
  // Only a starting value, like the colour and the switches on the other tab: showEvent() sets
  // them from the settings before the dialog is seen.
  fcColorCombo1->SetColor(14594104);
  Edit1 = new QLineEdit(tab);
  Edit2 = new QLineEdit(tab);
  Button3 = new QPushButton(Text("浏览"), tab);
  Button4 = new QPushButton(Text("浏览"), tab);
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
  auto* grid = new QGridLayout(tab);
  grid->addWidget(new QLabel(Text("屏幕主菜单背景颜色："), tab), 0, 0);
  grid->addWidget(fcColorCombo1, 0, 1);
  grid->addWidget(new QLabel(Text("屏幕主菜单图象文件  ："), tab), 1, 0);
  grid->addWidget(Edit1, 1, 1);
  grid->addWidget(Button3, 1, 2);
  grid->addWidget(new QLabel(Text("背 景 音 乐 文 件 ："), tab), 2, 0);
  grid->addWidget(Edit2, 2, 1);
  grid->addWidget(Button4, 2, 2);
  grid->setRowStretch(3, 1);
  return tab;
}

QWidget* Tsetup::MakeOtherTab() {
  auto* tab = new QWidget;
  fcColorCombo2 = new ColorBox(tab);
  fcColorCombo2->SetColor(platform::kWhiteColor);
  std::tie(RadioButton1, RadioButton2) = OnOffPair(tab);
  std::tie(RadioButton3, RadioButton4) = OnOffPair(tab);
  RadioButton1->setChecked(true);
  RadioButton4->setChecked(true);
  auto* grid = new QGridLayout(tab);
  grid->addWidget(new QLabel(Text("录改查询背景颜色："), tab), 0, 0);
  grid->addWidget(fcColorCombo2, 0, 1, 1, 2);
  grid->addWidget(new QLabel(Text("补充资料显示开关："), tab), 1, 0);
  grid->addWidget(RadioButton1, 1, 1);
  grid->addWidget(RadioButton2, 1, 2);
  grid->addWidget(new QLabel(Text("    背景音乐开关："), tab), 2, 0);
  grid->addWidget(RadioButton3, 2, 1);
  grid->addWidget(RadioButton4, 2, 2);
  grid->setRowStretch(3, 1);
  return tab;
}

void Tsetup::showEvent(QShowEvent* event) {
  const platform::Settings& settings = main_.Data().settings();
  // The screen colour is kept as hex text and needs converting, while the grid colour goes to its
  // box unchanged. button1Click() makes the reverse conversion with colorhex().
  fcColorCombo1->SetColor(hextoint(ScreenColorOrDefault(settings.screenColor)));
  fcColorCombo2->SetColor(settings.gridColor);
  (settings.supplementOn ? RadioButton1 : RadioButton2)->setChecked(true);
  (settings.musicOn ? RadioButton3 : RadioButton4)->setChecked(true);
  page->setCurrentIndex(0);
  // setCurrentIndex(0) emits currentChanged only if the tab really changes. When the first tab is
  // already current no signal comes, so the user table has to be opened here.
  if (s1 && page->currentWidget() == s1) s1Show();
  QDialog::showEvent(event);
}

// The user table opens each time its tab shows, with the installation's table password.
void Tsetup::s1Show() {
  // The password is installed before the open that relies on it, so these two calls must keep
  // their order.
  InstallUserTablePassword(main_.Data().exeDir());
  OpenUserTable(*pasdbf, main_.Data().exeDir());
}

void Tsetup::Button3Click() {
  static const std::string kFilter = platform::Gbk("图象文件(*.jpg;*.jpeg;*.bmp;*.png)|*.jpg;*.jpeg;*.bmp;*.png");
  platform::FileRequest request;
  // A filter entry is its description, a "|" and the patterns, which are separated by ";".
  request.filter = kFilter;
  // A cancelled dialog gives no value and leaves the box as it was. The lowering has to know GBK,
  // because the second byte of a Chinese character can have the value of an ASCII capital letter.
  if (auto chosen = platform::Dialogs().FileDialog(request))
    Edit1->setText(platform::ToQString(pictureFile_.Show(platform::GbkLowerAscii(*chosen))));
}

void Tsetup::Button4Click() {
  static const std::string kFilter = platform::Gbk("音乐文件(*.mid)|*.mid");
  platform::FileRequest request;
  request.filter = kFilter;
  // The folder name is appended directly, so exeDir() has to end with a separator.
  request.initialDir = main_.Data().exeDir() + "music\\";
  if (auto chosen = platform::Dialogs().FileDialog(request))
    Edit2->setText(platform::ToQString(musicFile_.Show(platform::GbkLowerAscii(*chosen))));
}

void Tsetup::button1Click() {
  // This is a reference to the main window's own settings, so the assignments below take effect in
  // memory at once, before the file is written.
  platform::Settings& settings = main_.Data().settings();
  settings.screenColor = colorhex(fcColorCombo1->Color());
  settings.gridColor = fcColorCombo2->Color();
  // One button of each pair is enough to read, since the other is its exclusive opposite.
  settings.supplementOn = RadioButton1->isChecked();
  settings.musicOn = RadioButton3->isChecked();
  // Each text goes back through the same converter that showed it, so musicFile_ must stay paired
  // with Edit2 and pictureFile_ with Edit1.
  settings.musicFile = musicFile_.Inner(platform::ToGbk(Edit2->text()));
  settings.pictureFile = pictureFile_.Inner(platform::ToGbk(Edit1->text()));
  // Only the look part is rewritten. websetup() comes last so that it works with the new values.
  main_.Data().RewriteSettings(platform::SettingsPart::Look);
  main_.websetup();
}

// Closing moves the user grid to its first row, which posts a row still in edit; the
// table is opened again when its tab shows, so it does not stay open meanwhile.
void Tsetup::done(int result) {
  // Both accept() and reject() arrive here, so 取消 discards changes to the look settings but still
  // posts a row typed in the user table. The table is inactive if its tab was never shown.
  if (pasdbf->Active()) {
    pasdbf->First();
    pasdbf->Close();
  }
  QDialog::done(result);
}

}  // namespace stats
