/*
 * Adds units to the common table and reads units back from two tables, the common one and the
 * set's own, which name their contact and phone columns differently. Both readers pass those two
 * column names to one private function, so a test compares plain UnitEntry values whichever table
 * they came from. Set-up completes the program folder before the base fixture prepares its set in
 * it.
 */
#pragma once
// A report set with its data table (SetDataFixture) in a program folder completed by
// the set-up step, so that public\alldw, the common units, exists; with helpers that
// fill and read both lists.

#include <string>
#include <vector>

#include "engine/base/EngineRelease.h"
#include "engine/storage/TDataSession.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "stats/StatsInstallation.h"
#include "stats/tests/SetDataFixture.h"

namespace stats::fixtures {

struct UnitEntry {
  int number = 0;
  std::string name;                // GBK
  std::string contact, phone;      // GBK: 联系人/联系电话 or 填报人/电话号码
  bool operator==(const UnitEntry&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const UnitEntry& unit) {
  return out << unit.number << "." << unit.name << "/" << unit.contact << "/" << unit.phone;
}

class UnitsFixture : public SetDataFixture {
 protected:
  // dialogs is declared ahead of use_, so it exists before it is handed over here and is destroyed
  // after use_.
  UnitsFixture() : use_(dialogs) {}
  void SetUp() override {
    // The engine runs here for the completion step alone and is finalized again before the base
    // set-up starts.
    korvel::SetEngineRelease(korvel::EngineRelease::R324);
    korvel::InitializeEngine();
    StatsInstallation(folder.Win("")).Complete();
    korvel::FinalizeEngine();
    SetDataFixture::SetUp();
  }

  void AddCommonUnit(const UnitEntry& unit) {
    using platform::Gbk;
    korvel::TKORVELTable& alldw = Main().alldw;
    alldw.Open();
    alldw.Append();
    alldw.FieldByName(Gbk("编号"))->SetAsInteger(unit.number);
    alldw.FieldByName(Gbk("单位"))->SetAsString(unit.name);
    alldw.FieldByName(Gbk("联系人"))->SetAsString(unit.contact);
    alldw.FieldByName(Gbk("联系电话"))->SetAsString(unit.phone);
    alldw.Post();
  }
  std::vector<UnitEntry> CommonUnitRows() {
    return Rows(Main().alldw, platform::Gbk("联系人"), platform::Gbk("联系电话"));
  }
  std::vector<UnitEntry> UnitRows() { return Rows(data(), platform::Gbk("填报人"), platform::Gbk("电话号码")); }

  platform::ScriptedDialogService dialogs;

 private:
  // Walks the table from its first record to the end, so the cursor no longer stands on a unit
  // when this returns.
  static std::vector<UnitEntry> Rows(korvel::TKORVELTable& table, const std::string& contact,
                                     const std::string& phone) {
    using platform::Gbk;
    table.Open();
    std::vector<UnitEntry> rows;
    for (table.First(); !table.Eof(); table.Next())
      rows.push_back({static_cast<int>(table.FieldByName(Gbk("编号"))->AsInteger()),
                      table.FieldByName(Gbk("单位"))->AsString(), table.FieldByName(contact)->AsString(),
                      table.FieldByName(phone)->AsString()});
    return rows;
  }

  platform::ScopedDialogService use_;
};

}  // namespace stats::fixtures
