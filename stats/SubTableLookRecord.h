#pragma once
// What the entry form reads from the current rows of `zb` and of the data table for
// its layout and caption.

#include "stats/DatawhCaption.h"
#include "stats/DatawhLayout.h"

namespace korvel {
class TKORVELTable;
}

namespace stats {

SubTableLook ReadSubTableLook(korvel::TKORVELTable& zb);
CaptionUnit ReadCaptionUnit(korvel::TKORVELTable& data);

}  // namespace stats
