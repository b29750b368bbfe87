// The main window's exchange functions: submitting the current system's report sets
// (single and batch), receiving a medium into a unit (single, batch, chosen
// sub-tables of the current set) and the floppy query. Each begins by letting pending
// window messages run and ends quietly when no system is current.
#include <QCoreApplication>
#include <QPushButton>

#include "stats/ExchangeNames.h"
#include "stats/FloppyQuery.h"
#include "stats/ReceiveMedium.h"
#include "stats/forms/ExchangeForms.h"
#include "stats/forms/Tdatawh.h"
#include "stats/forms/Tflist.h"
#include "stats/forms/Tlist2.h"
#include "stats/forms/Tlist3.h"
#include "stats/forms/Tlist4.h"
#include "stats/forms/Tlist7.h"
#include "stats/forms/Tlist8.h"
#include "stats/forms/Tmain.h"
#include "stats/forms/Tsbdata.h"
#include "stats/forms/Ttbjs.h"
#include "stats/forms/Ttbjs1.h"
#include "stats/forms/Tzbjs.h"

namespace stats {
namespace {

// The names of the medium's files for the current system.
ExchangeNames NamesFor(TmainData& main, const std::string& medium) {
  std::string systemNumber;
  main.tbbh(systemNumber);
  return ExchangeNames(main.exeDir(), medium, systemNumber);
}

// Shows a choice and, when it closes with OK, the job; both take the medium's names.
template <typename List, typename Job>
void ChooseAndRun(List& list, Job& job, const ExchangeNames& names) {
  list.names = names;
  job.names = names;
  if (list.exec() == QDialog::Accepted) job.exec();
}

}  // namespace

void Tmain::N18Click() {
  QCoreApplication::processEvents();
  if (!exchangeForms || Data().systemName().empty()) return;
  ChooseAndRun(*exchangeForms->list2, *exchangeForms->sbdata, NamesFor(Data(), "A:"));
}

void Tmain::N10Click() {
  QCoreApplication::processEvents();
  if (!exchangeForms || Data().systemName().empty()) return;
  ChooseAndRun(*exchangeForms->list7, *exchangeForms->sbdata1, NamesFor(Data(), "A:"));
}

void Tmain::N19Click() {
  QCoreApplication::processEvents();
  if (!exchangeForms) return;
  const std::optional<std::string> source = ChooseReceiveSource();
  if (!source || Data().systemName().empty()) return;
  const ExchangeNames names = NamesFor(Data(), *source);
  const std::optional<ReportSetReceiver::Mode> mode = TakeReportSetMedium(names);
  if (!mode) return;
  exchangeForms->list3->mode = *mode;
  ChooseAndRun(*exchangeForms->list3, *exchangeForms->tbjs, names);
}

void Tmain::N11Click() {
  QCoreApplication::processEvents();
  if (!exchangeForms) return;
  const std::optional<std::string> source = ChooseReceiveSource();
  if (!source || Data().systemName().empty()) return;
  const ExchangeNames names = NamesFor(Data(), *source);
  if (!TakeBatchManifest(names)) return;
  ChooseAndRun(*exchangeForms->list8, *exchangeForms->tbjs1, names);
}

void Tmain::N20Click() {
  QCoreApplication::processEvents();
  if (!exchangeForms) return;
  const std::optional<std::string> source = ChooseReceiveSource();
  if (!source || Data().systemName().empty()) return;
  const ExchangeNames names = NamesFor(Data(), *source);
  const std::optional<ReportSetReceiver::Mode> mode = TakeSubTableMedium(names, Data().setNo());
  if (!mode) return;
  exchangeForms->list4->SetMode(*mode == ReportSetReceiver::Mode::Engine ? Tlist4::Mode::Engine : Tlist4::Mode::Dos);
  ChooseAndRun(*exchangeForms->list4, *exchangeForms->zbjs, names);
}

void Tmain::N2Click() {
  if (!exchangeForms || !datawhForm) return;
  const ExchangeNames names = NamesFor(Data(), "a:");
  FloppyQuery query(Data(), names);
  if (!query.TakeManifest()) return;
  Tflist& choice = *exchangeForms->flist;
  choice.names = names;
  if (choice.exec() != QDialog::Accepted || choice.chosenSet == 0) {
    query.RestoreCurrentSet();
    return;
  }
  query.Show(choice.chosenSet, [this] {
    datawhForm->Button8->setEnabled(false);
    datawhForm->Button9->setEnabled(false);
    datawhForm->mode = 1;
    datawhForm->exec();
    datawhForm->Button8->setEnabled(true);
    datawhForm->Button9->setEnabled(true);
  });
}

}  // namespace stats
