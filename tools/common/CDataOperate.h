#pragma once
// CDataOperate: the tools' statements on an Access connection. The running helpers
// (ExecuteSql, QueryString, QueryInteger, OpenQuery) show the database layer's error
// in an error box and give the caller a neutral result (false, "", 0, nothing); the
// caller goes on. The cell-address and padding helpers count GBK bytes.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TClientDataSet.h"

namespace tools {

class CDataOperate {
 public:
  CDataOperate() = delete;
  using Connection = platform::access::TADOConnection;
  using Query = platform::access::TADOQuery;

  // A new GUID as 36 characters (hex digits and hyphens, no braces).
  static std::string NewGuidString();
  static bool ExecuteSql(Connection* conn, const std::string& sql);
  // The first field of the first row as text; "" when there is no row.
  static std::string QueryString(Connection* conn, const std::string& sql);
  // The first field of the first row as an integer; 0 when there is no row or it is null.
  static int32_t QueryInteger(Connection* conn, const std::string& sql);
  static std::unique_ptr<Query> CreateQuery(Connection* conn, const std::string& sql);
  // The opened query, or nothing after the error box.
  static std::unique_ptr<Query> OpenQuery(Connection* conn, const std::string& sql);

  // Fills `client` with every row of the statement; the rows stay the client's own
  // (it keeps no provider). Errors reach the caller.
  static void FillClientDataSet(Connection* conn, platform::TClientDataSet& client, const std::string& sql);

  // Row number of a cell address ("F13" gives 13), -1 when it has none.
  static int CellRowOf(const std::string& address);
  // Column number of a cell address ("L6" 12, "AB7" 28), -1 when it has none.
  static int CellColumnOf(const std::string& address);
  // `text` filled with `fill` up to `width` bytes; a longer text is kept whole.
  static std::string PadRight(const std::string& text, size_t width, char fill);
  // Whether "Select * From <table> Where 1=0" opens; no message either way.
  static bool TableExists(Connection* conn, const std::string& table);

  // The error box: the message (GBK), error icon, one OK button.
  static void ShowError(const std::string& message);
  // The error box of a failure of a layer underneath, in the program's words:
  // "<doing>失败：<why>。" and the layer's text as a detail line (platform/errors/RefusalText.h).
  static void ShowError(std::string_view doing, const std::exception& error);
};

}  // namespace tools
