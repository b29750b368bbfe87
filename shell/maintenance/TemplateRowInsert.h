#pragma once
// The rows of one template table written into the new database through one
// parameterised insert on its connection (prepared once, bound row by row), instead of
// appending and posting each row through a dataset that reads it back.
//
// Every value is converted as the table's own field converts it: the values are set
// into a one-record scratch table with the destination's field types and sizes, and
// bound from there by type, as a posted record is written. So is what is left out: a
// value left null is not written and the column's default applies; a blob set or
// cleared is written, an empty one as NULL; a text wider than its column is refused
// with the layer's error.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/dataset/TMemTable.h"
#include "platform/dataset/TParams.h"

namespace platform::access {
class TADOConnection;
class TADOQuery;
}  // namespace platform::access

namespace shell {

class TemplateRowInsert {
 public:
  // `destination` is open on the table `table` (its fields give the columns).
  TemplateRowInsert(platform::access::TADOQuery& destination, platform::access::TADOConnection* connection,
                    std::string table);

  // The field of the column in the row, nullptr when the destination lacks the
  // column or numbers it itself.
  platform::TField* FindField(const std::string& name) { return record_.FindField(name); }
  // The same, for a column that is written: only the columns taken are. The bytes of
  // a blob column taken `direct` are given by SetBytes instead of through its field
  // (its field would keep the same bytes: a blob field stores them as they come).
  platform::TField* TakeField(const std::string& name, bool direct = false);
  // The bytes of a blob column taken direct, in the row (none: NULL, as a blob field
  // left empty).
  void SetBytes(const platform::TField* field, std::string bytes);
  // Starts a row: every value null.
  void StartRow();
  // Writes the row.
  void Insert();

 private:
  std::string InsertText(const std::vector<platform::TField*>& written);
  void CheckTextWidths(const std::vector<platform::TField*>& written) const;

  platform::access::TADOConnection* connection_;
  std::string table_;
  std::string fileName_;
  platform::TMemTable record_;
  std::vector<platform::TField*> taken_;  // in the order asked for
  std::vector<bool> direct_;               // beside taken_
  std::vector<std::string> bytes_;         // beside taken_: a direct blob's bytes in the row
  std::map<std::vector<bool>, std::string> texts_;  // the insert of each choice of columns
  platform::TParams params_;
};

}  // namespace shell
