#include "tools/cover_register/RegisterKeyIndex.h"

#include <exception>
#include <string>

#include "platform/access/TADOConnection.h"
#include "tools/cover_register/RegisterKindInfo.h"

namespace tools {

namespace {

std::string IndexName(RegisterKind kind) { return kind == RegisterKind::LX ? "LxRegisterKey" : "TxRegisterKey"; }

void AddKeyIndex(platform::access::TADOConnection& connection, RegisterKind kind) {
  const std::string name = IndexName(kind);
  if (VkqIndexExists(connection, name)) return;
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
