#include "stats/forms/StatsForms.h"

#include "stats/forms/TQuit.h"
#include "stats/forms/Tbdyedit.h"
#include "stats/forms/Tcreadbf.h"
#include "stats/forms/Tmain.h"
#include "stats/forms/Tsetup.h"

namespace stats {

StatsForms::StatsForms(const std::string& exeDir, int level)
    : main_(std::make_unique<Tmain>(exeDir, level)),
      setup_(std::make_unique<Tsetup>(*main_)),
      quit_(std::make_unique<TQuit>()),
      bdyedit_(std::make_unique<Tbdyedit>()),
      creadbf_(std::make_unique<Tcreadbf>(main_->Data())) {
  main_->setupForm = setup_.get();
  main_->quitForm = quit_.get();
}

StatsForms::~StatsForms() {
  setup_.reset();
  quit_.reset();
  bdyedit_.reset();
  creadbf_.reset();
  main_.reset();
}

}  // namespace stats
