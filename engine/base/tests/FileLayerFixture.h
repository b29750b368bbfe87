#pragma once
// Test fixture of the file layer: a fresh process file list and a temporary folder,
// with handlers made for paths in that folder.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/base/EKORVELEngineError.h"
#include "engine/base/TFileHandler.h"
#include "engine/base/TFileList.h"
#include "platform/tests/TempTestFolder.h"

namespace korvel {

class FileLayerTest : public ::testing::Test {
 protected:
  void SetUp() override { InitializeFileList(); }
  void TearDown() override {
    handlers_.clear();
    FinalizeFileList();
  }

  // A closed handler for `name` in the test folder (an in-memory file keeps the same
  // Windows-form path).
  TFileHandler& Handler(const std::string& name, bool inMemory = false) {
    handlers_.push_back(std::make_unique<TFileHandler>());
    TFileHandler& h = *handlers_.back();
    h.Path = folder_.Win(name);
    h.InMemory = inMemory;
    return h;
  }
  TFileHandler& Created(const std::string& name, bool inMemory = false, const std::string& contents = "") {
    TFileHandler& h = Handler(name, inMemory);
    h.CreateNew();
    if (!contents.empty()) h.Write(0, contents.data(), static_cast<int32_t>(contents.size()));
    return h;
  }
  std::string Win(const std::string& name) const { return folder_.Win(name); }
  std::string Linux(const std::string& name) const { return folder_.Linux(name); }
  void WriteText(const std::string& name, const std::string& text) const { folder_.WriteText(name, text); }
  std::string ReadText(const std::string& name) const { return folder_.ReadText(name); }
  static std::string ReadAll(TFileHandler& h) {
    std::string s(static_cast<size_t>(h.GetSize()), '\0');
    if (!s.empty()) h.Read(0, s.data(), static_cast<int32_t>(s.size()), false);
    return s;
  }
  // The engine code that `action` raises, 0 when it raises nothing.
  template <typename F>
  static int RaisedCode(F action) {
    try {
      action();
    } catch (const EKORVELEngineError& e) {
      return e.ErrorCode;
    }
    return 0;
  }

  platform::TempTestFolder folder_;
  std::vector<std::unique_ptr<TFileHandler>> handlers_;
};

}  // namespace korvel
