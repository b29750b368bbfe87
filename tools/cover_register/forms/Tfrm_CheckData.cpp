#include "tools/cover_register/forms/Tfrm_CheckData.h"

#include <QFontDatabase>
#include <QVBoxLayout>

#include <utility>

#include "platform/qt/QtText.h"
#include "tools/cover_register/forms/Tfrm_SelectTBUnit.h"

namespace tools::cover_register {

Tfrm_CheckData::Tfrm_CheckData(std::string exeDir, QWidget* owner) : QDialog(owner), exeDir_(std::move(exeDir)) {
  setObjectName("frm_CheckData");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  pnl_Title = new QLabel(platform::Text("省部级离退休登记表与统计表（3、4、5之和）的比对结果"), this);
  pnl_Title->setObjectName("pnl_Title");
  pnl_Title->setAlignment(Qt::AlignCenter);
  pnl_Title->setMinimumHeight(41);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The report pads its left parts to a byte width, a Chinese character counting two:
  // a fixed-pitch font keeps the right parts in one column.
  Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  layout->addWidget(pnl_Title);
  layout->addWidget(Memo1, 1);
  layout->addWidget(StatusBar1);
  resize(760, 520);
}

int Tfrm_CheckData::CompareWithStatistics(const std::string& year, platform::TClientDataSet& lx,
                                          platform::TClientDataSet& tx) {
  Memo1->clear();
  // Without an agreeing summary unit of set 6 or 31 the user picks a set and unit.
  StatisticsCheck check(exeDir_, [this] { return Tfrm_SelectTBUnit::Choose(parentWidget(), exeDir_); });
  const int result = check.CompareWithStatistics(year, lx, tx);
  Memo1->setPlainText(platform::ToQString(check.ReportText()).replace("\r\n", "\n"));
  return result;
}

}  // namespace tools::cover_register
