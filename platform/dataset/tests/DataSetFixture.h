#pragma once
// A two-column memory dataset (ID required integer, NAME string of 10) with rows.

#include <memory>
#include <string>

#include "platform/dataset/tests/MemoryDataSet.h"

namespace platform::testing {

inline std::unique_ptr<MemoryDataSet> MakePeople(int rowCount) {
  auto ds = std::make_unique<MemoryDataSet>(std::vector<Column>{{"ID", ftInteger, 0, true}, {"NAME", ftString, 10}});
  ds->Open();
  for (int i = 1; i <= rowCount; ++i) {
    ds->Append();
    ds->FieldByName("ID")->SetAsInteger(i);
    ds->FieldByName("NAME")->SetAsString("n" + std::to_string(i));
    ds->Post();
  }
  ds->First();
  return ds;
}

// The message of what `action` raises ("" when it raises nothing).
template <typename Action>
std::string ErrorOf(Action action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

}  // namespace platform::testing
