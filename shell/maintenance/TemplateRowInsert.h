#pragma once
// The rows of one template table written into the new database through parameterised
// inserts on its connection (prepared once, bound row by row), instead of appending and
// posting each row through a dataset that reads it back.
//
// Rows go in batches, several to an insert: an insert is one statement to the database,
// with its own undo record of the pages it changes, and a table numbered by its trigger
// makes every statement keep one. A batch the database refuses is undone whole and its
// rows written again one by one, so that the rows before the refused one stay and the
// refusal is the one a row of its own gives.
//
// Every value is converted as the table's own field converts it (TemplateColumnTransfer)
// and bound as a posted record binds it. So is what is left out: a value left null is
// not written and the column's default applies; a blob is always written, an empty one
// as NULL; a text wider than its column is refused with the layer's error.
//
// The table's identity columns are never copied: each row takes the counter's next
// number, as the table's trigger would give it. Where the layer may number the table's
// rows itself (JetIdentity.h), the insert binds those numbers, read from the counter
// once per statement under the connection's numbering grant, so that no row is written
// a second time by the trigger. It does so only inside the connection's write
// transaction, where nothing else can move the counter between the read and the insert.
// While it numbers the rows, the connection runs no triggers (the table has none but the
// identity ones: the guard would let the numbers through and the counter's trigger would
// move the counter once a row): the insert moves the counter itself, once a statement,
// to the last number it gave. The triggers run again once the table's rows are written.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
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
  // `written` is told of every row that reached the table, in order.
  TemplateRowInsert(platform::access::TADOQuery& destination, platform::access::TADOConnection* connection,
                    std::string table, std::function<void()> written = {});
  ~TemplateRowInsert();

  // Whether the row has the column: false when the destination lacks it or numbers it
  // itself.
  bool Writes(const std::string& name) { return record_.FindField(name) != nullptr; }
  // Copies the column `name` from the reader's column `sourceIndex` (shaped `source`),
  // the columns written in the order taken; a column taken again is ignored.
  void Take(const std::string& name, const platform::access::AccessColumn& source, size_t sourceIndex,
            TemplateTransfer transfer);
  // Writes the reader's current row, or keeps it for the next batch. A row that cannot
  // be converted raises after the rows before it are written.
  void Insert(const platform::access::AccessRowReader& row);
  // Writes the rows kept. Raises the refusal of the first row the table refuses; the
  // rows before it stay.
  void Flush();

  static constexpr size_t kBatchRows = 64;

 private:
  struct Taken {
    std::string name;
    platform::access::AccessColumn source;
    size_t sourceIndex;
    TemplateTransfer transfer;
  };
  struct Prepared {
    std::vector<bool> written;
    size_t rows;
    bool numbered;  // whether it binds the identity columns' numbers too
    std::unique_ptr<platform::access::SqliteStatement> statement;
  };
  // A row kept for the batch: its values, the texts and bytes held here.
  struct KeptRow {
    std::vector<TransferredValue> values;
    std::vector<std::string> bytes;
  };
  void StartTransfers();
  void CheckTextWidths() const;
  void Keep();
  void WriteBatch();
  void WriteRowsOneByOne();
  void Bind(platform::access::SqliteStatement& statement, int& place, const KeptRow& row);
  void BindNumbers(platform::access::SqliteStatement& statement, int& place, size_t row) const;
  bool ReadCounters();
  void WriteCounters(size_t rows);
  void StepNumbered(platform::access::SqliteStatement& statement, size_t rows);
  void RunTriggers(bool run);
  platform::access::SqliteStatement& StatementFor(const std::vector<bool>& written, size_t rows, bool numbered);

  platform::access::TADOConnection* connection_;
  std::string table_;
  std::string fileName_;
  platform::TMemTable record_;  // the destination's types and sizes
  platform::TMemTable source_;  // the taken source columns' types and sizes
  std::vector<Taken> taken_;
  std::vector<TemplateColumnTransfer> transfers_;  // beside taken_, once the first row comes
  std::vector<TransferredValue> values_;           // beside taken_: the row being written
  std::vector<bool> written_;
  std::vector<KeptRow> batch_;  // kBatchRows, the first batchRows_ of them kept
  size_t batchRows_ = 0;
  std::vector<bool> batchWritten_;  // the columns the kept rows write
  std::vector<Prepared> statements_;  // one for each choice of columns written and of rows
  // The identity columns the insert numbers itself (as the counters name them; none
  // when the trigger numbers the rows), and each one's last number and step as read
  // before the statement being written.
  std::vector<std::string> numbered_;
  std::vector<std::pair<int64_t, int64_t>> counters_;
  std::unique_ptr<platform::access::SqliteStatement> counterRead_;
  std::unique_ptr<platform::access::SqliteStatement> counterWrite_;
  std::unique_ptr<platform::access::SqliteStatement> savepoint_;
  std::unique_ptr<platform::access::SqliteStatement> release_;
  bool triggersOff_ = false;  // the connection runs no triggers while this numbers rows
  size_t lastStatement_ = 0;
  std::function<void()> onWritten_;
};

}  // namespace shell
