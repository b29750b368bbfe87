#pragma once
// The forms of the statistics program, created once after the login in the order the
// program needs (the main window reads the settings before the settings dialog takes
// the picture and music files from them) and kept for the life of the program.

#include <memory>
#include <string>

namespace stats {

class TQuit;
struct ExchangeForms;
class Tbdyedit;
class Tcalc_win;
class Tcreadbf;
class Tdhk;
class Tdntjin;
class Tdosin;
class Tlists1;
class Tlist;
class Tcxdh;
class Tdatawh;
class Tmain;
class Tsetup;
class Ttbqh;
class Ttbwh;
class Tzbwh;

class StatsForms {
 public:
  StatsForms(const std::string& exeDir, int level);
  ~StatsForms();

  Tmain& main() { return *main_; }
  Tsetup& setup() { return *setup_; }
  TQuit& quit() { return *quit_; }
  Tbdyedit& bdyedit() { return *bdyedit_; }
  Tcreadbf& creadbf() { return *creadbf_; }
  Tzbwh& zbwh() { return *zbwh_; }
  Tcalc_win& calc() { return *calc_; }
  ExchangeForms& exchange() { return *exchange_; }
  // The party-statistics and DOS-version imports, which no menu row opens.
  Tdntjin& dntjin() { return *dntjin_; }
  Tdosin& dosin() { return *dosin_; }

 private:
  std::unique_ptr<Tmain> main_;
  std::unique_ptr<Tsetup> setup_;
  std::unique_ptr<TQuit> quit_;
  std::unique_ptr<Tbdyedit> bdyedit_;
  std::unique_ptr<Tcreadbf> creadbf_;
  std::unique_ptr<Ttbqh> tbqh_;
  std::unique_ptr<Ttbwh> tbwh_;
  std::unique_ptr<Tzbwh> zbwh_;
  std::unique_ptr<Tdhk> dhk_;
  std::unique_ptr<Tlists1> lists1_;
  std::unique_ptr<Tlist> list_;
  std::unique_ptr<Tcxdh> cxdh_;
  std::unique_ptr<Tdatawh> datawh_;
  std::unique_ptr<Tcalc_win> calc_;
  std::unique_ptr<ExchangeForms> exchange_;
  std::unique_ptr<Tdntjin> dntjin_;
  std::unique_ptr<Tdosin> dosin_;
};

}  // namespace stats
