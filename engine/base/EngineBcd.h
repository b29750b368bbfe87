#pragma once
// Packed decimals, the stored form of BCD fields (type 8): the engine uses the
// platform's codec (platform/text/PackedDecimal.h), which the dataset fields share.

#include "engine/base/EngineNumbers.h"
#include "platform/text/PackedDecimal.h"

namespace korvel {

using platform::BCDToCurrency;
using platform::CurrencyToBCD;
using platform::kPackedDecimalMaxDigits;
using platform::kPackedDecimalSize;
using platform::PackedDecimal;

}  // namespace korvel
