/*
 * Maps each record of the dBase list to a PartyUnit in a callback, and hands on the result of
 * ReadDeclaredRecords unchanged.
 */
#include "stats/PartyUnitTable.h"

#include "platform/text/NumberText.h"
#include "stats/DbaseReader.h"

namespace stats {
namespace {

constexpr size_t kCodeLength = 3;

}  // namespace

std::optional<std::vector<PartyUnit>> ReadPartyUnits(std::string_view winPath) {
  return ReadDeclaredRecords<PartyUnit>(winPath, [](const DbaseReader& reader) {
    PartyUnit unit;
    const std::string code = reader.fieldbyname("DWBM");
    // The size check keeps the start from wrapping below 0: "012345" gives "345", "12" stays
    // whole.
    unit.code = code.size() > kCodeLength ? code.substr(code.size() - kCodeLength) : code;
    unit.name = reader.fieldbyname("DW");
    unit.sequence = platform::TextToInt(reader.fieldbyname("XH")).value_or(0);
    return unit;
  });
}

}  // namespace stats
