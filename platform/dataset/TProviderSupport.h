#pragma once
// TProviderSupport: what a dataset offers a provider that writes a client dataset's
// changes back through it: the table its rows come from and a way to run a statement
// with parameters on its database.

#include <functional>
#include <string>

namespace platform {

class TParams;

class TProviderSupport {
 public:
  virtual ~TProviderSupport() = default;
  // The one table the dataset reads; empty when it reads no single table.
  virtual std::string PSGetTableName() = 0;
  // Runs one statement with ":name" parameters; the number of rows it changed.
  virtual int PSExecuteStatement(const std::string& sql, const TParams& parameters) = 0;
  // One transaction around a provider's writes (none unless the dataset has them).
  virtual void PSStartTransaction() {}
  virtual void PSEndTransaction(bool commit) {}
  // The number of rows the open dataset holds, when it knows it without reading them
  // (a result read whole); -1 otherwise. A provider's reader makes room for them.
  virtual int PSRowCount() { return -1; }
  // A dataset that holds its rows read whole may hand them over itself instead of
  // being walked: `readRow` runs once a row, in their order, while the dataset's data
  // fields read that row; its cursor stays where it was. False when it does not (the
  // provider walks it then).
  virtual bool PSHandOverRows(const std::function<void()>& readRow) { return false; }
};

}  // namespace platform
