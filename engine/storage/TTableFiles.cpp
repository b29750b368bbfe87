/*
 * Builds a table's file objects through one process-wide factory guarded by a mutex; while that is
 * empty, the engine's own open-table classes are used.
 */
#include "engine/storage/TTableFiles.h"

#include <mutex>

#include "engine/storage/TOpenTableBlobFile.h"
#include "engine/storage/TOpenTableDataFile.h"
#include "engine/storage/TOpenTableIndexFile.h"

namespace korvel {
namespace {

std::mutex g_factoryMutex;
TTableFilesFactory g_factory;

TTableFiles MakeEngineTableFiles(TDataTable& table) {
  TTableFiles files;
  files.Data = std::make_unique<TOpenTableDataFile>(table);
  files.Index = std::make_unique<TOpenTableIndexFile>(table);
  files.Blob = std::make_unique<TOpenTableBlobFile>(table);
  return files;
}

}  // namespace

TTableFiles MakeTableFiles(TDataTable& table) {
  TTableFilesFactory factory;
  {
    // The factory is copied under the lock and called after its release, so a factory that itself
    // calls SetTableFilesFactory does not deadlock on the non-recursive mutex.
    std::lock_guard<std::mutex> guard(g_factoryMutex);
    factory = g_factory;
  }
  return factory ? factory(table) : MakeEngineTableFiles(table);
}

void SetTableFilesFactory(TTableFilesFactory factory) {
  std::lock_guard<std::mutex> guard(g_factoryMutex);
  g_factory = std::move(factory);
}

}  // namespace korvel
