#pragma once
// The three file objects of an open table, made by the process's table-files factory
// when the table object is created. The engine's factory builds the data, index and
// blob file classes; tests install their own to drive the table against files they
// control.

#include <functional>
#include <memory>

#include "engine/storage/TTableFile.h"

namespace korvel {

class TDataTable;

struct TTableFiles {
  std::unique_ptr<TTableDataFile> Data;
  std::unique_ptr<TTableIndexFile> Index;
  std::unique_ptr<TTableBlobFile> Blob;
};

using TTableFilesFactory = std::function<TTableFiles(TDataTable& table)>;

// The three files for a new table object.
TTableFiles MakeTableFiles(TDataTable& table);
// Replaces the factory; an empty function restores the engine's own.
void SetTableFilesFactory(TTableFilesFactory factory);

}  // namespace korvel
