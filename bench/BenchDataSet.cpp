/*
 * Gives the engine's dataset a cursor opened on the table named at construction.
 */
#include "bench/BenchDataSet.h"

#include <memory>
#include <utility>

#include "engine/storage/TDataCursor.h"

namespace bench {

TBenchDataSet::TBenchDataSet(korvel::TDataDirectory& directory, std::string table)
    : directory_(directory), table_(std::move(table)) {}

TBenchDataSet::~TBenchDataSet() {
  // Marking and closing happen here, while this class's members still exist.
  MarkDestroying();
  Close();
}

korvel::TDataCursor* TBenchDataSet::CreateCursor() {
  // The unique_ptr frees the cursor if opening throws; on success the caller takes it over.
  auto cursor = std::make_unique<korvel::TDataCursor>(directory_);
  cursor->SetTableName(table_);
  cursor->Open();
  return cursor.release();
}

}  // namespace bench
