#include "stats/forms/StatsForms.h"

#include "stats/forms/ExchangeForms.h"
#include "stats/forms/Tlist4.h"
#include "stats/forms/TQuit.h"
#include "stats/forms/Tbdyedit.h"
#include "stats/forms/Tcalc_win.h"
#include "stats/forms/Tcreadbf.h"
#include "stats/forms/Tcxdh.h"
#include "stats/forms/Tdatawh.h"
#include "stats/forms/Tdhk.h"
#include "stats/forms/Tdntjin.h"
#include "stats/forms/Tdosin.h"
#include "stats/forms/Tlist.h"
#include "stats/forms/Tlists1.h"
#include "stats/forms/Tmain.h"
#include "stats/forms/Tsetup.h"
#include "stats/forms/Ttbqh.h"
#include "stats/forms/Ttbwh.h"
#include "stats/forms/Tzbwh.h"

namespace stats {

StatsForms::StatsForms(const std::string& exeDir, int level)
    : main_(std::make_unique<Tmain>(exeDir, level)),
      setup_(std::make_unique<Tsetup>(*main_)),
      quit_(std::make_unique<TQuit>()),
      bdyedit_(std::make_unique<Tbdyedit>()),
      creadbf_(std::make_unique<Tcreadbf>(main_->Data())),
      tbqh_(std::make_unique<Ttbqh>(main_->Data())),
      tbwh_(std::make_unique<Ttbwh>(main_->Data(), tbqh_->catalogue)),
      zbwh_(std::make_unique<Tzbwh>(main_->Data())),
      dhk_(std::make_unique<Tdhk>()),
      lists1_(std::make_unique<Tlists1>(main_->Data(), *dhk_)),
      list_(std::make_unique<Tlist>(main_->Data(), *dhk_)),
      cxdh_(std::make_unique<Tcxdh>()),
      datawh_(std::make_unique<Tdatawh>(main_->Data())),
      calc_(std::make_unique<Tcalc_win>(main_->Data())),
      exchange_(std::make_unique<ExchangeForms>(main_->Data(), *dhk_)),
      dntjin_(std::make_unique<Tdntjin>(main_->Data(), *exchange_->list4)),
      dosin_(std::make_unique<Tdosin>(main_->Data())) {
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
  main_->exchangeForms = exchange_.get();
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
}

StatsForms::~StatsForms() {
  dosin_.reset();
  dntjin_.reset();
  exchange_.reset();
  calc_.reset();
  datawh_.reset();
  cxdh_.reset();
  list_.reset();
  lists1_.reset();
  dhk_.reset();
  zbwh_.reset();
  tbwh_.reset();
  tbqh_.reset();
  setup_.reset();
  quit_.reset();
  bdyedit_.reset();
  creadbf_.reset();
  main_.reset();
}

}  // namespace stats
