#include "tools/cover_register/RegisterKeyIndex.h"

#include <exception>
#include <string>

#include "platform/access/SqliteStatement.h"
#include "platform/access/TADOConnection.h"
#include "tools/cover_register/RegisterKindInfo.h"

namespace tools {

namespace {

std::string IndexName(RegisterKind kind) { return kind == RegisterKind::LX ? "LxRegisterKey" : "TxRegisterKey"; }

bool IndexExists(platform::access::TADOConnection& connection, const std::string& name) {
  platform::access::SqliteStatement statement(connection.Handle(),
                                              "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?",
                                              "sqlite_master");
  statement.BindText(1, name);
  return statement.Step();
}

void AddKeyIndex(platform::access::TADOConnection& connection, RegisterKind kind) {
  const std::string name = IndexName(kind);
  if (IndexExists(connection, name)) return;
  const RegisterKindInfo& info = KindInfo(kind);
  std::string columns;
  for (const std::string& column : info.keyColumns) columns += (columns.empty() ? "" : ", ") + ("[" + column + "]");
  connection.Execute("Create Index " + name + " On [" + info.table + "] (" + columns + ")");
}

}  // namespace

void AddRegisterKeyIndexes(platform::access::TADOConnection& connection) {
  for (RegisterKind kind : {RegisterKind::LX, RegisterKind::TX}) AddKeyIndex(connection, kind);
}

void TryAddRegisterKeyIndex(platform::access::TADOConnection& connection, RegisterKind kind) {
  try {
    AddKeyIndex(connection, kind);
  } catch (const std::exception&) {
  }
}

}  // namespace tools
