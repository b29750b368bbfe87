#pragma once
// ExchangeForms: the forms of the exchange functions, created once at the program's
// start and reused: submission (Tlist2, Tsbdata), batch submission (Tlist7,
// Tsbdata1), receive (Tlist3, Ttbjs), batch receive (Tlist8, Ttbjs1), sub-table
// receive (Tlist4, Tzbjs) and the floppy query's choice (Tflist).

#include <memory>

namespace stats {

class Tdhk;
class Tflist;
class Tlist2;
class Tlist3;
class Tlist4;
class Tlist7;
class Tlist8;
class TmainData;
class Tsbdata;
class Tsbdata1;
class Ttbjs;
class Ttbjs1;
class Tzbjs;

struct ExchangeForms {
  ExchangeForms(TmainData& main, Tdhk& dhk);
  ~ExchangeForms();

  std::unique_ptr<Tlist2> list2;
  std::unique_ptr<Tlist3> list3;
  std::unique_ptr<Tlist4> list4;
  std::unique_ptr<Tflist> flist;
  std::unique_ptr<Tsbdata> sbdata;
  std::unique_ptr<Ttbjs> tbjs;
  std::unique_ptr<Tzbjs> zbjs;
  std::unique_ptr<Tlist7> list7;
  std::unique_ptr<Tsbdata1> sbdata1;
  std::unique_ptr<Tlist8> list8;
  std::unique_ptr<Ttbjs1> tbjs1;
};

}  // namespace stats
