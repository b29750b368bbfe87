/*
 * Builds the exchange forms together, handing each working form the selection form it reads from.
 */
#include "stats/forms/ExchangeForms.h"

#include "stats/forms/Tflist.h"
#include "stats/forms/Tlist2.h"
#include "stats/forms/Tlist3.h"
#include "stats/forms/Tlist4.h"
#include "stats/forms/Tlist7.h"
#include "stats/forms/Tlist8.h"
#include "stats/forms/Tsbdata.h"
#include "stats/forms/Ttbjs.h"
#include "stats/forms/Ttbjs1.h"
#include "stats/forms/Tzbjs.h"

namespace stats {

// Members are initialised in the order the struct declares them, whatever the order here. list2
// must therefore stay declared before sbdata, which dereferences it, and so on for the other
// pairs.
ExchangeForms::ExchangeForms(TmainData& main, Tdhk& dhk)
    : list2(std::make_unique<Tlist2>(main, dhk)),
      list3(std::make_unique<Tlist3>(main, dhk)),
      list4(std::make_unique<Tlist4>(main, dhk)),
      flist(std::make_unique<Tflist>(main, dhk)),
      sbdata(std::make_unique<Tsbdata>(main, *list2)),
      tbjs(std::make_unique<Ttbjs>(*list3)),
      zbjs(std::make_unique<Tzbjs>(main, *list4)),
      list7(std::make_unique<Tlist7>(main, dhk)),
      sbdata1(std::make_unique<Tsbdata1>(main, *list7)),
      list8(std::make_unique<Tlist8>(main, dhk)),
      tbjs1(std::make_unique<Ttbjs1>(*list8)) {}

// Defined here because unique_ptr needs the complete form types to delete them.
ExchangeForms::~ExchangeForms() = default;

}  // namespace stats
