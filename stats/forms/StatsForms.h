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
class Tbackup_restore;
class Tcalc_win;
class Tcheck;
class Terrorinfo;
class EntryCheck;
class Tclear;
class Tcreadbf;
class Tdhk;
class Tdntjin;
class Tdosin;
class Tlists1;
class Tlists2;
class Tlist;
class Tlist6;
class Tprview;
class Tlist1;
class Ttotal;
class Tcxdh;
class Tdatawh;
class Texcel;
class Tlist5;
class Tmain;
class Tsetup;
class Ttbdatadele;
class Ttbqh;
class Ttbwh;
class Tlists;
class Twh;
class Twh1;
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
  Twh1& wh1() { return *wh1_; }
  Twh& wh() { return *wh_; }
  Tlists& lists() { return *lists_; }
  Tcheck& check() { return *check_; }
  Terrorinfo& errorinfo() { return *errorinfo_; }
  Tlists2& lists2() { return *lists2_; }
  Tbackup_restore& backup() { return *backup_; }
  Tclear& clear() { return *clear_; }
  Ttbdatadele& tbdatadele() { return *tbdatadele_; }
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
  std::unique_ptr<Tlists2> lists2_;
  std::unique_ptr<Tdhk> dhk_;
  std::unique_ptr<Tlists1> lists1_;
  std::unique_ptr<Tlist> list_;
  std::unique_ptr<Tcxdh> cxdh_;
  std::unique_ptr<Tdatawh> datawh_;
  std::unique_ptr<Tcalc_win> calc_;
  std::unique_ptr<Tlist5> list5_;
  std::unique_ptr<Texcel> excel_;
  std::unique_ptr<Tlists> lists_;
  std::unique_ptr<Twh1> wh1_;
  std::unique_ptr<Twh> wh_;
  std::unique_ptr<Terrorinfo> errorinfo_;
  std::unique_ptr<EntryCheck> entryCheck_;
  std::unique_ptr<Tcheck> check_;
  std::unique_ptr<Tbackup_restore> backup_;
  std::unique_ptr<Tclear> clear_;
  std::unique_ptr<Ttbdatadele> tbdatadele_;
  std::unique_ptr<Tlist6> list6_;
  std::unique_ptr<Tprview> prview_;
  std::unique_ptr<Ttotal> total_;
  std::unique_ptr<Tlist1> list1_;
  std::unique_ptr<ExchangeForms> exchange_;
  std::unique_ptr<Tdntjin> dntjin_;
  std::unique_ptr<Tdosin> dosin_;
};

}  // namespace stats
