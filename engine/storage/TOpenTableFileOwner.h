#pragma once
// The open table as the owner of one of its files: the answers that the data, index
// and blob files ask alike (session, names for the error context, the written flag),
// given once for each file's owner interface.

#include <string>
#include <string_view>

#include "engine/storage/TDataTable.h"

namespace korvel {

template <class Owner>
class TOpenTableFileOwner : public Owner {
 public:
  explicit TOpenTableFileOwner(TDataTable& table) : table_(table), location_(table.Location()) {}

  const TDataSession& Session() const override { return table_.Session(); }
  std::string_view TableName() const override { return table_.Name(); }
  std::string_view DatabaseName() const override { return location_; }
  void MarkWrittenTo() override { table_.MarkWrittenTo(); }
  bool WrittenToSinceOpen() const override { return table_.Written(); }
  TTableWriteSink* WriteSink() override { return &table_.WriteSink(); }
  TTransactionSpill* Spill() override { return &table_.Spill(); }
  TTableCacheBudget* CacheBudget() override { return &table_.CacheBudget(); }

 protected:
  TDataTable& table_;

 private:
  std::string location_;
};

}  // namespace korvel
