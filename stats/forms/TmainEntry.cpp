// The main window's entry and query functions: each chooses units and sub-tables
// first, then shows the entry form in its mode; the queries by row and by column ask
// for the row or column number in between and lend the form's buttons their captions.
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "stats/SubTableRecord.h"
#include "stats/forms/Tcxdh.h"
#include "stats/forms/Tdatawh.h"
#include "stats/forms/Tmain.h"

namespace stats {
namespace {

void OpenEntryForm(Tmain& main, int mode, const char* caption) {
  if (!main.datawhForm || !main.SelectUnitsAndSubTables(platform::Gbk(caption))) return;
  main.datawhForm->mode = mode;
  main.datawhForm->exec();
}

void OpenQuery(Tmain& main, bool byColumn) {
  Tdatawh* form = main.datawhForm;
  Tcxdh* number = main.cxdhForm;
  const char* caption = byColumn ? "按列查询" : "按行查询";
  if (!form || !number || !main.SelectUnitsAndSubTables(platform::Gbk(caption))) return;
  QPushButton* const lent[] = {form->Button1, form->Button2, form->Button3, form->Button8, form->Button9};
  const char* const rowCaptions[] = {"&A.上行", "&B.下行", "&C.换行", "&F.打印", "&G.Excel"};
  const char* const columnCaptions[] = {"&A.上列", "&B.下列", "&C.换列", "&F.打印", "&G.Excel"};
  QString kept[5];
  for (int i = 0; i < 5; ++i) {
    kept[i] = lent[i]->text();
    lent[i]->setText(platform::ToQString(platform::Gbk(byColumn ? columnCaptions[i] : rowCaptions[i])));
  }
  const SubTableSize size = ReadSubTableSize(main.Data().zb);
  number->Label1->setText(platform::ToQString(platform::Gbk(byColumn ? "请输入要查询的列号:" : "请输入要查询的行号:")));
  number->SetMaximum(byColumn ? size.columns : size.rows);
  number->setWindowTitle(platform::ToQString(platform::Gbk(caption)));
  form->mode = byColumn ? 3 : 2;
  if (number->exec() == QDialog::Accepted) form->exec();
  form->mode = 1;
  for (int i = 0; i < 5; ++i) lent[i]->setText(kept[i]);
}

}  // namespace

void Tmain::n_TB1Click() { OpenEntryForm(*this, 0, "录改"); }
void Tmain::EditUndoItemClick() { OpenEntryForm(*this, 1, "常规查询"); }
void Tmain::EditCutItemClick() { OpenQuery(*this, false); }
void Tmain::Copy2Click() { OpenQuery(*this, true); }

}  // namespace stats
