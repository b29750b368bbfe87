#pragma once
// Test helpers of the tool's window tests: the window opened on an installation folder
// as the program opens it, and the rows the working file holds.

#include <QApplication>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"
#include "platform/access/AccessFile.h"
#include "platform/access/TADOConnection.h"
#include "platform/dataset/TField.h"
#include "tools/common/CDataOperate.h"
#include "tools/cover_register/forms/Tfrm_Main.h"
#include "platform/qt/tests/WindowWaits.h"

namespace tools::cover_register::toolwindows {

// The main window of the installation folder `folder` (Windows form), loaded and shown
// active at 1366 x 740.
inline std::unique_ptr<Tfrm_Main> OpenToolWindow(const std::string& folder, bool registerMode) {
  auto window = std::make_unique<Tfrm_Main>(platform::Gbk(registerMode ? "登记表管理" : "封面管理"), folder + "\\",
                                            registerMode ? 97 : 93);
  window->LoadAll();
  window->resize(1366, 740);
  window->show();
  window->activateWindow();
  EXPECT_TRUE(platform::WaitUntilActive(window.get()));
  QApplication::processEvents();
  return window;
}

// What the working file `vkqDat` (Windows form) holds: `columns` (UTF-8) of `table` in
// the order `orderBy`, a row a text with "|" between the values (UTF-8).
inline std::vector<std::string> StoredRows(const std::string& vkqDat, const std::string& table,
                                           const std::string& columns, const std::string& orderBy) {
  platform::access::TADOConnection connection;
  connection.SetConnectionString(AccessConnectionString(vkqDat));
  std::vector<std::string> rows;
  auto query = CDataOperate::OpenQuery(
      &connection, platform::Gbk("Select " + columns + " From " + table + " Order By " + orderBy));
  for (; query && !query->Eof(); query->Next()) {
    std::string row;
    for (int i = 0; i < query->FieldCount(); ++i) row += (i ? "|" : "") + query->Fields(i)->AsString();
    rows.push_back(platform::GbkToUtf8(row));
  }
  return rows;
}

}  // namespace tools::cover_register::toolwindows
