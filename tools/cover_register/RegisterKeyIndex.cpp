/*
 * Creates a key index and a 序号 index for a register, skipping those already there. One entry point
 * covers both registers and lets errors out, the other covers one register and swallows them.
 */
#include "tools/cover_register/RegisterKeyIndex.h"

#include <exception>
#include <string>

#include "platform/access/TADOConnection.h"
#include "platform/text/Gbk.h"
#include "tools/cover_register/RegisterKindInfo.h"

namespace tools::cover_register {

namespace {

void AddIndex(platform::access::TADOConnection& connection, const std::string& name, const std::string& table,
              const std::vector<std::string>& columns) {
  // Only the name is checked, so an index of that name over other columns is kept; changed key
  // columns would need a new name.
  if (VkqIndexExists(connection, name)) return;
  std::string list;
  for (const std::string& column : columns) list += (list.empty() ? "" : ", ") + ("[" + column + "]");
  connection.Execute("Create Index " + name + " On [" + table + "] (" + list + ")");
}

void AddIndexes(platform::access::TADOConnection& connection, RegisterKind kind) {
  const RegisterKindInfo& info = KindInfo(kind);
  const std::string prefix = kind == RegisterKind::LX ? "Lx" : "Tx";
  AddIndex(connection, prefix + "RegisterKey", info.table, info.keyColumns);
  AddIndex(connection, prefix + "RegisterOrder", info.table, {platform::Gbk("序号")});
}

}  // namespace

void AddRegisterIndexes(platform::access::TADOConnection& connection) {
  for (RegisterKind kind : {RegisterKind::LX, RegisterKind::TX}) AddIndexes(connection, kind);
}

void TryAddRegisterIndexes(platform::access::TADOConnection& connection, RegisterKind kind) {
  try {
    // An error at the key index also skips the order index, as both are made in this one call.
    AddIndexes(connection, kind);
  } catch (const std::exception&) {
  }
}

}  // namespace tools::cover_register
