#include "shell/databases/CodeLibrarySwap.h"

#include <exception>
#include <optional>
#include <vector>

#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/files/SwapIntent.h"

namespace shell {

std::string CodeListDigest(platform::access::TADOConnection* system) {
  try {
    platform::access::TADOQuery query;
    query.SetConnection(system);
    query.SQL().Add("Select * From DzList");
    query.Open();
    std::vector<std::vector<std::optional<std::string>>> rows;
    for (query.First(); !query.Eof(); query.Next()) {
      auto& row = rows.emplace_back();
      for (int i = 0; i < query.FieldCount(); ++i) {
        const platform::TField* field = query.Fields(i);
        row.push_back(field->IsNull() ? std::nullopt : std::optional<std::string>(field->AsString()));
      }
    }
    return platform::RowsDigest(std::move(rows));
  } catch (const std::exception&) {
    return {};
  }
}

void SettleCodeLibraryRestore(const std::string& liveFile, platform::access::TADOConnection* system) {
  // A step that fails leaves the intent for the next connection; the program goes on
  // with the file as it is, as it would have without the restore.
  platform::SettleSwap(liveFile, [system] { return CodeListDigest(system); });
}

}  // namespace shell
