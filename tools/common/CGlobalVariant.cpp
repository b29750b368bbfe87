/*
 * Opens a tool's working file on demand: the first request for the connection builds the Jet
 * connection text from the program folder, and both are then reused.
 */
#include "tools/common/CGlobalVariant.h"

#include <utility>

namespace tools {

std::string AccessConnectionString(const std::string& path) {
  return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + ";Persist Security Info=False";
}

CGlobalVariant::CGlobalVariant(std::string exeDir) : exeDir_(std::move(exeDir)) {}

CGlobalVariant::~CGlobalVariant() = default;

platform::access::TADOConnection* CGlobalVariant::GetSharedConnection() {
  if (!connection_) {
    // Stored before Open, so the object stays when Open throws and the next call skips this block.
    connection_ = std::make_unique<platform::access::TADOConnection>();
    connection_->SetLoginPrompt(false);
    connection_->SetConnectionString(GetConnectionString());
    connection_->Open();
  }
  return connection_.get();
}

const std::string& CGlobalVariant::GetConnectionString() {
  if (connectionString_.empty()) connectionString_ = AccessConnectionString(exeDir_ + "data\\vkq.dat");
  return connectionString_;
}

}  // namespace tools
