#include "engine/storage/TTableFiles.h"

#include <mutex>

#include "engine/base/EngineErrors.h"

namespace korvel {
namespace {

std::mutex g_factoryMutex;
TTableFilesFactory g_factory;

}  // namespace

TTableFiles MakeTableFiles(TDataTable& table) {
  TTableFilesFactory factory;
  {
    std::lock_guard<std::mutex> guard(g_factoryMutex);
    factory = g_factory;
  }
  // The engine's own data, index and blob file classes are attached here.
  if (!factory) RaiseErrorWithContext(KORVEL_NOTINITIALIZED, ErrorContext{});
  return factory(table);
}

void SetTableFilesFactory(TTableFilesFactory factory) {
  std::lock_guard<std::mutex> guard(g_factoryMutex);
  g_factory = std::move(factory);
}

}  // namespace korvel
