#pragma once
// CoverStore: the own cover (the row of 封面信息 with 序号 1) and the statistics
// program's settings lines 2-8 that follow it. Loading fills what the row leaves empty
// from the settings file; saving writes the row and then the settings lines.

#include <functional>
#include <optional>
#include <string>

#include "platform/access/TADOConnection.h"

namespace tools::cover_register {

// The texts of the cover edits (GBK).
struct CoverEdits {
  std::string year;        // edt_Year
  std::string unitNo;      // edt_UnitNo
  std::string unitName;    // edt_UnitName
  std::string unitLeader;  // edt_UnitLeader
  std::string reporter;    // edt_Reporter
  std::string time;        // edt_Time
  std::string tel;         // edt_Tel
  std::string mobile;      // edt_Mobile
  bool operator==(const CoverEdits&) const = default;
};

// The cover edits in the order the completeness check looks at them.
enum class CoverEdit { Year, UnitName, UnitLeader, Reporter, Time, Tel, Mobile };

// The first edit (trimmed) left empty, with its message; nothing when all are filled.
std::optional<CoverEdit> FirstEmptyCoverEdit(const CoverEdits& edits);
const std::string& CoverEditMessage(CoverEdit edit);

// A cover text longer than the column that keeps it holds: its edit, the column and
// the column's width in bytes.
struct CoverTextTooLong {
  CoverEdit edit;
  std::string column;
  int width;
};

struct CoverSaveResult {
  bool dateStored = true;     // false: the date text was refused and left as stored
  std::string settingsError;  // the settings file's message when its rewrite failed
};

class CoverStore {
 public:
  using ConnectionSource = std::function<platform::access::TADOConnection*()>;
  // `exeDir`: the program folder (Windows form, trailing "\").
  CoverStore(ConnectionSource connection, std::string exeDir);

  // Database errors are raised to the caller.
  CoverEdits Load() const;
  CoverSaveResult Save(const CoverEdits& edits) const;
  // The first text, in the completeness check's order, that its column cannot hold
  // whole (a save would fail on it); nothing when all fit.
  std::optional<CoverTextTooLong> FirstTooLong(const CoverEdits& edits) const;

 private:
  ConnectionSource connection_;
  std::string exeDir_;
};

}  // namespace tools::cover_register
