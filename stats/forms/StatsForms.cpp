/*
 * Builds the program's forms in one go, hands each one what it borrows, and releases them in a
 * fixed order. The main window is made first because most of the other forms are built on the data
 * object it holds. After construction the body connects the forms by bare pointers and callbacks,
 * which own nothing; the unique_ptr members stay the owners. Two of those callbacks close the
 * formula engine's lookup tables before table files are replaced. The destructor then resets the
 * members one by one, with borrowers going before the forms they borrow from.
 */
#include "stats/forms/StatsForms.h"

#include "stats/EntryCheck.h"
#include "stats/SubTableGrids.h"
#include "stats/forms/ExchangeForms.h"
#include "stats/forms/TQuit.h"
#include "stats/forms/Tbackup_restore.h"
#include "stats/forms/Tbdyedit.h"
#include "stats/forms/Tcalc_win.h"
#include "stats/forms/Tcheck.h"
#include "stats/forms/Tclear.h"
#include "stats/forms/Tcreadbf.h"
#include "stats/forms/Tcxdh.h"
#include "stats/forms/Tdatawh.h"
#include "stats/forms/Tdhk.h"
#include "stats/forms/Tdntjin.h"
#include "stats/forms/Tdosin.h"
#include "stats/forms/Terrorinfo.h"
#include "stats/forms/Texcel.h"
#include "stats/forms/Tlist.h"
#include "stats/forms/Tlist1.h"
#include "stats/forms/Tlist4.h"
#include "stats/forms/Tlist5.h"
#include "stats/forms/Tlist6.h"
#include "stats/forms/Tlists.h"
#include "stats/forms/Tlists1.h"
#include "stats/forms/Tlists2.h"
#include "stats/forms/Tmain.h"
#include "stats/forms/Tprview.h"
#include "stats/forms/Tsetup.h"
#include "stats/forms/Ttbdatadele.h"
#include "stats/forms/Ttbqh.h"
#include "stats/forms/Ttbwh.h"
#include "stats/forms/Ttotal.h"
#include "stats/forms/Twh.h"
#include "stats/forms/Twh1.h"
#include "stats/forms/Tzbwh.h"

namespace stats {

// Members are initialised in the order the header declares them, whatever the order of this list,
// so the two must stay in step. The order carries dependencies: tbqh_ comes before tbwh_, which
// takes its catalogue; dhk_ comes before the forms that get *dhk_; calc_ comes before entryCheck_,
// which takes its engine and cache; exchange_ comes before dntjin_, which takes its list4.
StatsForms::StatsForms(const std::string& exeDir, int level)
    : main_(std::make_unique<Tmain>(exeDir, level)),
      setup_(std::make_unique<Tsetup>(*main_)),
      quit_(std::make_unique<TQuit>()),
      bdyedit_(std::make_unique<Tbdyedit>()),
      creadbf_(std::make_unique<Tcreadbf>(main_->Data())),
      tbqh_(std::make_unique<Ttbqh>(main_->Data())),
      tbwh_(std::make_unique<Ttbwh>(main_->Data(), tbqh_->catalogue)),
      zbwh_(std::make_unique<Tzbwh>(main_->Data())),
      lists2_(std::make_unique<Tlists2>(main_->Data().exeDir())),
      dhk_(std::make_unique<Tdhk>()),
      lists1_(std::make_unique<Tlists1>(main_->Data(), *dhk_)),
      list_(std::make_unique<Tlist>(main_->Data(), *dhk_)),
      cxdh_(std::make_unique<Tcxdh>()),
      datawh_(std::make_unique<Tdatawh>(main_->Data())),
      calc_(std::make_unique<Tcalc_win>(main_->Data())),
      list5_(std::make_unique<Tlist5>(main_->Data(), *dhk_)),
      excel_(std::make_unique<Texcel>(main_->Data(), SharedSubTableGrids())),
      lists_(std::make_unique<Tlists>(*dhk_)),
      wh1_(std::make_unique<Twh1>(main_->Data(), *dhk_, *lists_, main_.get())),
      wh_(std::make_unique<Twh>(main_->Data(), *dhk_, main_.get())),
      errorinfo_(std::make_unique<Terrorinfo>()),
      entryCheck_(std::make_unique<EntryCheck>(main_->Data(), calc_->engine(), calc_->cache(), SharedSubTableGrids())),
      check_(std::make_unique<Tcheck>(main_->Data(), *entryCheck_, calc_->cache())),
      backup_(std::make_unique<Tbackup_restore>(main_->Data())),
      clear_(std::make_unique<Tclear>(main_->Data())),
      tbdatadele_(std::make_unique<Ttbdatadele>(main_->Data(), *dhk_)),
      list6_(std::make_unique<Tlist6>(main_->Data(), *dhk_)),
      prview_(std::make_unique<Tprview>(main_->Data(), *list6_)),
      total_(std::make_unique<Ttotal>(main_->Data())),
      list1_(std::make_unique<Tlist1>(main_->Data(), *dhk_)),
      exchange_(std::make_unique<ExchangeForms>(main_->Data(), *dhk_)),
      dntjin_(std::make_unique<Tdntjin>(main_->Data(), *exchange_->list4)),
      dosin_(std::make_unique<Tdosin>(main_->Data())) {
  // From here on the pointers only refer to forms owned above. They cannot be constructor
  // arguments throughout: datawh_, for one, is made before excel_, errorinfo_ and entryCheck_,
  // which it is given below.
  datawh_->cxdh = cxdh_.get();
  main_->cxdhForm = cxdh_.get();
  main_->datawhForm = datawh_.get();
  main_->setupForm = setup_.get();
  main_->quitForm = quit_.get();
  main_->tbqhForm = tbqh_.get();
  main_->tbwhForm = tbwh_.get();
  main_->zbwhForm = zbwh_.get();
  main_->lists1Form = lists1_.get();
  main_->listForm = list_.get();
  main_->calcForm = calc_.get();
  main_->list5Form = list5_.get();
  main_->excelForm = excel_.get();
  datawh_->excel = excel_.get();
  main_->wh1Form = wh1_.get();
  main_->whForm = wh_.get();
  main_->lists2Form = lists2_.get();
  main_->backupForm = backup_.get();
  main_->clearForm = clear_.get();
  main_->tbdatadeleForm = tbdatadele_.get();
  datawh_->check = entryCheck_.get();
  datawh_->errorinfo = errorinfo_.get();
  main_->checkForm = check_.get();
  main_->errorinfoForm = errorinfo_.get();
  main_->list6Form = list6_.get();
  main_->prviewForm = prview_.get();
  // The lambda captures this and looks up prview_ when called, so it may run only while this
  // object and its preview form exist.
  datawh_->printQuery = [this](const QueryPrintSource& query) { prview_->printform(query); };
  main_->totalForm = total_.get();
  main_->list1Form = list1_.get();
  main_->exchangeForms = exchange_.get();
  // Passes the lines through the definition editor and returns what it holds once closed. The
  // result of exec() is not consulted, so edits come back however the dialog was left.
  zbwh_->editDefinition = [this](const std::vector<std::string>& lines) {
    bdyedit_->SetLines(lines);
    bdyedit_->exec();
    return bdyedit_->text().Lines();
  };
  // The rebuild replaces the set's data table: the formula engine's lookup tables
  // must not hold the old one open.
  zbwh_->rebuildDataTable = [this] {
    calc_->cache().CloseLookupTablesNow();
    creadbf_->exec();
  };
  // A restore replaces the sets' tables as well.
  backup_->closeLookupTables = [this] { calc_->cache().CloseLookupTablesNow(); };
}

// Spelled out because reverse declaration order, which the compiler would use, is not the order
// wanted here. A new form that borrows another must be reset above the one it borrows from.
StatsForms::~StatsForms() {
  tbdatadele_.reset();
  clear_.reset();
  backup_.reset();
  list1_.reset();
  total_.reset();
  check_.reset();
  entryCheck_.reset();
  errorinfo_.reset();
  excel_.reset();
  list5_.reset();
  wh_.reset();
  wh1_.reset();
  lists_.reset();
  prview_.reset();
  list6_.reset();
  dosin_.reset();
  dntjin_.reset();
  exchange_.reset();
  // Only after check_ and entryCheck_, which were built with references to its cache.
  calc_.reset();
  datawh_.reset();
  cxdh_.reset();
  list_.reset();
  lists1_.reset();
  // Every form constructed with *dhk_ is gone by this point.
  dhk_.reset();
  lists2_.reset();
  zbwh_.reset();
  tbwh_.reset();
  tbqh_.reset();
  setup_.reset();
  quit_.reset();
  bdyedit_.reset();
  creadbf_.reset();
  // Last, since the forms above were mostly built on its data object.
  main_.reset();
}

}  // namespace stats
