#pragma once
// Rows of TOVU_SysName in the system database: one per subsystem database
// "TOVU_DAT" + ANO + ".mdb". CSysName holds one row; CSysName_Rs moves it between the
// record and the current record of a query over the table. The rename dialog of the
// maintenance module edits a row through them and keeps the values before editing in a
// second record to see what changed.

#include <cstdint>
#include <string>

#include "platform/access/TADOQuery.h"

namespace shell {

class CSysName {
 public:
  // Texts empty, USED 0.
  void Clear();
  // Every row is accepted: 0.
  int Validate() const { return 0; }
  // NAME, ANO, SC and USED; not the before-edit record.
  void Assign(const CSysName& other);
  // NAME, ANO and SC byte for byte, and USED; the before-edit record is not compared.
  bool IsEqual(const CSysName& other) const;

  std::string NAME;  // shown in the status bar and the navigator
  std::string ANO;   // two characters: the database is "TOVU_DAT" + ANO
  std::string SC;    // "0" for a new subsystem
  int32_t USED = 0;  // 0 for a new subsystem
  // The values before editing; set and freed by the record's user.
  CSysName* BeforeEdit = nullptr;
};

// A query "Select * from TOVU_SysName" on the system database's connection of the data
// module; the caller sets the row it exchanges.
class CSysName_Rs : public platform::access::TADOQuery {
 public:
  explicit CSysName_Rs(platform::TComponent* owner = nullptr);

  // true: the row into the current record (the caller has put the query into insert or
  // edit state); false: the current record into the row, a null as the empty text or 0.
  // A missing column raises the framework's field-not-found error. Returns 0.
  int ExchangeRecord(bool toFields);

  std::string TableName = "TOVU_SysName";
  CSysName* SysName = nullptr;  // not owned
};

}  // namespace shell
