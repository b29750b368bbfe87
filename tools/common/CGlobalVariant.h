#pragma once
// CGlobalVariant: the one connection of a tool process to its working file
// <exeDir>data\vkq.dat, made on first use and kept until the process ends.

#include <memory>
#include <string>

#include "platform/access/TADOConnection.h"

namespace tools {

class CGlobalVariant {
 public:
  // `exeDir`: the program folder in Windows form with its trailing "\".
  explicit CGlobalVariant(std::string exeDir);
  ~CGlobalVariant();

  // The shared connection. The first call makes it and connects; a failed connect
  // raises the layer's error, and later calls return the same (unconnected)
  // connection, which tries again when a statement runs on it.
  platform::access::TADOConnection* GetSharedConnection();
  // The connection text, computed on the first call and kept.
  const std::string& GetConnectionString();

 private:
  std::string exeDir_;
  std::string connectionString_;
  std::unique_ptr<platform::access::TADOConnection> connection_;
};

// The connection text of an Access file (Windows-form path).
std::string AccessConnectionString(const std::string& path);

}  // namespace tools
