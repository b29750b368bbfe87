#pragma once
// The rows of one template table written into the new database through one
// parameterised insert on its connection (prepared once, bound row by row), instead of
// appending and posting each row through a dataset that reads it back.
//
// Every value is converted as the table's own field converts it (TemplateColumnTransfer)
// and bound as a posted record binds it. So is what is left out: a value left null is
// not written and the column's default applies; a blob is always written, an empty one
// as NULL; a text wider than its column is refused with the layer's error.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/access/AccessColumns.h"
#include "platform/dataset/TMemTable.h"
#include "shell/maintenance/TemplateColumnTransfer.h"

namespace platform::access {
class AccessRowReader;
class SqliteStatement;
class TADOConnection;
class TADOQuery;
}  // namespace platform::access

namespace shell {

class TemplateRowInsert {
 public:
  // `destination` is open on the table `table` (its fields give the columns).
  TemplateRowInsert(platform::access::TADOQuery& destination, platform::access::TADOConnection* connection,
                    std::string table);
  ~TemplateRowInsert();

  // Whether the row has the column: false when the destination lacks it or numbers it
  // itself.
  bool Writes(const std::string& name) { return record_.FindField(name) != nullptr; }
  // Copies the column `name` from the reader's column `sourceIndex` (shaped `source`),
  // the columns written in the order taken; a column taken again is ignored.
  void Take(const std::string& name, const platform::access::AccessColumn& source, size_t sourceIndex,
            TemplateTransfer transfer);
  // Writes the reader's current row.
  void Insert(const platform::access::AccessRowReader& row);

 private:
  struct Taken {
    std::string name;
    platform::access::AccessColumn source;
    size_t sourceIndex;
    TemplateTransfer transfer;
  };
  struct Prepared {
    std::vector<bool> written;
    std::unique_ptr<platform::access::SqliteStatement> statement;
  };
  void StartTransfers();
  void CheckTextWidths() const;
  platform::access::SqliteStatement& StatementFor(const std::vector<bool>& written);

  platform::access::TADOConnection* connection_;
  std::string table_;
  std::string fileName_;
  platform::TMemTable record_;  // the destination's types and sizes
  platform::TMemTable source_;  // the taken source columns' types and sizes
  std::vector<Taken> taken_;
  std::vector<TemplateColumnTransfer> transfers_;  // beside taken_, once the first row comes
  std::vector<TransferredValue> values_;           // beside taken_: the row being written
  std::vector<bool> written_;
  std::vector<Prepared> statements_;  // one for each choice of columns written
  size_t lastStatement_ = 0;
};

}  // namespace shell
