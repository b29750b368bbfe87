#include "stats/PartyUnitTable.h"

#include "platform/NumberText.h"
#include "stats/DbaseReader.h"

namespace stats {
namespace {

constexpr size_t kCodeLength = 3;

}  // namespace

std::optional<std::vector<PartyUnit>> ReadPartyUnits(std::string_view winPath) {
  DbaseReader reader;
  if (!reader.open_database(winPath)) return std::nullopt;
  std::vector<PartyUnit> units;
  for (int64_t i = 0; i < reader.databse_recordcount(); ++i) {
    if (!reader.read_database()) return std::nullopt;
    PartyUnit unit;
    const std::string code = reader.fieldbyname("DWBM");
    unit.code = code.size() > kCodeLength ? code.substr(code.size() - kCodeLength) : code;
    unit.name = reader.fieldbyname("DW");
    unit.sequence = platform::TextToInt(reader.fieldbyname("XH")).value_or(0);
    units.push_back(std::move(unit));
  }
  return units;
}

}  // namespace stats
