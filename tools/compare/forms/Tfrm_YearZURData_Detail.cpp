/*
 * Asks for a year and a data folder and imports the folder as that year. The mode decides how the
 * year is treated: "edit" fills it in and locks it, while "append" leaves it open and asks before
 * an existing year is replaced. Both the browse button and the preset folder go through
 * ShowFolder, and btn_OkClick reads the two fields back, so a typed path and a chosen one take the
 * same way. The dialog ends with 1 after the import and with 2 on cancel.
 */
#include "tools/compare/forms/Tfrm_YearZURData_Detail.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <utility>

#include "platform/dialogs/DialogService.h"
#include "platform/files/ShownPath.h"
#include "platform/files/WinPath.h"
#include "platform/qt/QtText.h"

namespace tools::compare {

using platform::Text;

// `year` is read in "edit" mode only. `years` is kept by reference and must outlive the dialog.
Tfrm_YearZURData_Detail::Tfrm_YearZURData_Detail(QWidget* owner, std::string mode, const std::string& year,
                                                 const YearData& years)
    : QDialog(owner), mode_(std::move(mode)), years_(years) {
  setObjectName("frm_YearZURData_Detail");
  setWindowTitle(Text("导入统计年度数据"));
  pnl_Top = new QLabel(Text("导入统计年度数据"), this);
  pnl_Top->setObjectName("pnl_Top");
  pnl_Top->setAlignment(Qt::AlignCenter);
  pnl_Top->setMinimumHeight(36);
  Label1 = new QLabel(Text("统计年度："), this);
  edt_Year = new QLineEdit(this);
  edt_Year->setObjectName("edt_Year");
  // The picture "####": four digits.
  edt_Year->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,4}"), edt_Year));
  edt_Year->setMaximumWidth(80);
  Label2 = new QLabel(Text("统计数据："), this);
  edt_DataPath = new QLineEdit(this);
  edt_DataPath->setObjectName("edt_DataPath");
  btn_Browse = new QPushButton(Text("浏览"), this);
  btn_Browse->setObjectName("btn_Browse");
  Label3 = new QLabel(Text("(请填写“Data”文件夹的路径，该文件夹存放了该年度WinZUR统计数据)"), this);
  btn_Ok = new QPushButton(Text("确定"), this);
  btn_Ok->setObjectName("btn_Ok");
  btn_Cancel = new QPushButton(Text("取消"), this);
  btn_Cancel->setObjectName("btn_Cancel");

  auto* fields = new QGridLayout;
  fields->addWidget(Label1, 0, 0);
  fields->addWidget(edt_Year, 0, 1, Qt::AlignLeft);
  fields->addWidget(Label2, 1, 0);
  fields->addWidget(edt_DataPath, 1, 1);
  fields->addWidget(btn_Browse, 1, 2);
  fields->addWidget(Label3, 2, 1, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_Ok);
  buttons->addWidget(btn_Cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pnl_Top);
  layout->addLayout(fields);
  layout->addLayout(buttons);
  resize(560, 190);

  connect(btn_Browse, &QPushButton::clicked, this, [this] { btn_BrowseClick(); });
  connect(btn_Ok, &QPushButton::clicked, this, [this] { btn_OkClick(); });
  connect(btn_Cancel, &QPushButton::clicked, this, [this] { done(2); });

  if (mode_ == "edit") {
    edt_Year->setText(platform::ToQString(year));
    edt_Year->setEnabled(false);
    // The cover title's first four characters are taken as its year: a title that begins with 2014
    // matches the year "2014", and the program's own data folder is then offered. Other years
    // start with an empty path.
    if (year == years_.CoverTitle().substr(0, 4)) ShowFolder(years_.OwnDataFolder());
  }
}

void Tfrm_YearZURData_Detail::btn_BrowseClick() {
  const auto folder = platform::Dialogs().SelectFolder(
      {platform::Gbk("请选择Data路径"), std::string(), platform::ToGbk(edt_DataPath->text())});
  // Without a chosen folder the path typed so far stays.
  if (folder) ShowFolder(*folder);
}

// The field shows a folder as the user knows it ("/home/u/WinZUR/Data"), not in the
// programs' inner Windows form; the import reads either form.
void Tfrm_YearZURData_Detail::ShowFolder(const std::string& folder) {
  edt_DataPath->setText(platform::ToQString(platform::ShownPath(folder)));
}

// The checks run from cheap to final: the year's length, the folder, then the question about
// replacing. Each one that stops leaves the dialog open with the input intact, and nothing is
// imported before all have passed.
void Tfrm_YearZURData_Detail::btn_OkClick() {
  const std::string year = platform::ToGbk(edt_Year->text());
  // The separator is added here so that a path typed with or without it reaches the check and the
  // import in one form.
  const std::string folder = platform::IncludeTrailingBackslash(platform::ToGbk(edt_DataPath->text()));
  // The validator lets a partly typed year such as "201" stand, so the length is tested here.
  // Digits take one byte each in GBK, so a size of 4 means four digits.
  if (year.size() != 4) {
    platform::Dialogs().ShowMessage(platform::Gbk("请填写统计年度！"));
    edt_Year->setFocus();
    return;
  }
  if (!YearData::IsDataFolder(folder)) {
    platform::Dialogs().ShowMessage(platform::Gbk("填写的不是有效的Data文件夹!"));
    edt_DataPath->setFocus();
    return;
  }
  // "edit" skips the question, since there the user has already picked the year to import again.
  if (mode_ == "append" && years_.YearExists(year) &&
      platform::Dialogs().MessageBox(platform::Gbk("已有该年度的统计数据，是否覆盖？"), platform::Gbk("提示"),
                                     platform::MessageButtons::YesNo, platform::MessageIcon::Question) !=
          platform::MessageAnswer::Yes)
    return;
  years_.ImportYear(year, folder);
  done(1);
}

}  // namespace tools::compare
