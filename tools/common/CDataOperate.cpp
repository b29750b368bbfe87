/*
 * Runs SQL statements on a connection supplied by the caller and offers small helpers for GUIDs,
 * cell addresses and padding. Every statement goes through CreateQuery, which only prepares the
 * query; the callers then execute or open it and decide what becomes of an exception. ExecuteSql,
 * QueryString, QueryInteger and OpenQuery turn it into an error box, TableExists into false, and
 * FillClientDataSet lets it pass.
 */
#include "tools/common/CDataOperate.h"

#include <cstdio>
#include <exception>
#include <random>

#include "platform/dataset/TField.h"
#include "platform/dialogs/DialogService.h"
#include "platform/errors/RefusalText.h"
#include "platform/text/Gbk.h"
#include "platform/text/NumberText.h"

namespace tools {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void CDataOperate::ShowError(const std::string& message) {
  static const std::string caption = platform::Gbk("错误");
  platform::Dialogs().MessageBox(message, caption, platform::MessageButtons::Ok, platform::MessageIcon::Error);
}

void CDataOperate::ShowError(std::string_view doing, const std::exception& error) {
  ShowError(platform::RefusalText(doing, error));
}

std::string CDataOperate::NewGuidString() {
  static std::mt19937_64 generator{std::random_device{}()};
  uint64_t high = generator(), low = generator();
  // The low 16 bits of high print as the third group, so its first digit becomes 4. The next line
  // sets the top two bits of low to 10, so the fourth group starts with 8, 9, A or B.
  high = (high & ~0xF000ull) | 0x4000ull;                  // version 4
  low = (low & ~(0xC0ull << 56)) | (0x80ull << 56);       // RFC 4122 variant
  // 32 hex digits, 4 hyphens and the closing zero make 37.
  char text[37];
  std::snprintf(text, sizeof text, "%08llX-%04llX-%04llX-%04llX-%012llX",
                static_cast<unsigned long long>(high >> 32), static_cast<unsigned long long>((high >> 16) & 0xFFFF),
                static_cast<unsigned long long>(high & 0xFFFF), static_cast<unsigned long long>(low >> 48),
                static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
  return text;
}

bool CDataOperate::ExecuteSql(Connection* conn, const std::string& sql) {
  try {
    CreateQuery(conn, sql)->ExecSQL();
    return true;
  } catch (const std::exception& error) {
    ShowError(platform::Gbk("写入数据"), error);
    return false;
  }
}

std::string CDataOperate::QueryString(Connection* conn, const std::string& sql) {
  try {
    auto query = CreateQuery(conn, sql);
    query->Open();
    if (query->Eof()) return std::string();
    return query->Fields(0)->AsString();
  } catch (const std::exception& error) {
    ShowError(platform::Gbk("读取数据"), error);
    return std::string();
  }
}

int32_t CDataOperate::QueryInteger(Connection* conn, const std::string& sql) {
  try {
    auto query = CreateQuery(conn, sql);
    query->Open();
    // A result of 0 can also be a stored 0 or a failed statement; the caller cannot tell these
    // apart.
    if (query->Eof() || query->Fields(0)->IsNull()) return 0;
    return query->Fields(0)->AsInteger();
  } catch (const std::exception& error) {
    ShowError(platform::Gbk("读取数据"), error);
    return 0;
  }
}

std::unique_ptr<CDataOperate::Query> CDataOperate::CreateQuery(Connection* conn, const std::string& sql) {
  auto query = std::make_unique<Query>();
  // The query uses the connection without owning it, so the connection must outlive the query.
  query->SetConnection(conn);
  query->SQL().SetText(sql);
  return query;
}

std::unique_ptr<CDataOperate::Query> CDataOperate::OpenQuery(Connection* conn, const std::string& sql) {
  try {
    auto query = CreateQuery(conn, sql);
    query->Open();
    return query;
  } catch (const std::exception& error) {
    ShowError(platform::Gbk("读取数据"), error);
    return nullptr;
  }
}

void CDataOperate::FillClientDataSet(Connection* conn, platform::TClientDataSet& client, const std::string& sql) {
  auto query = CreateQuery(conn, sql);
  platform::FillClientFromDataSet(*query, client);
}

int CDataOperate::CellRowOf(const std::string& address) {
  size_t first = 0;
  while (first < address.size() && !IsDigit(address[first])) ++first;
  if (first == address.size()) return -1;
  // Takes at most five characters from the first digit on, so the row cannot exceed 99999. "A1:B2"
  // leaves "1:B2", whose colon makes the result -1.
  const std::string digits = address.substr(first, 5);
  for (char c : digits)
    if (!IsDigit(c)) return -1;
  return static_cast<int>(*platform::TextToInt(digits));
}

int CDataOperate::CellColumnOf(const std::string& address) {
  size_t first = 0;
  while (first < address.size() && !IsDigit(address[first])) ++first;
  if (first == address.size()) return -1;
  const std::string letters = address.substr(0, first);
  auto capital = [](char c) { return c >= 'A' && c <= 'Z'; };
  // 'A' is 65, so subtracting 64 gives 1. "AB7" is 26 * 1 + 2 = 28; small letters, no letters or
  // more than two give -1.
  if (letters.size() == 1 && capital(letters[0])) return letters[0] - 64;
  if (letters.size() == 2 && capital(letters[1]) && capital(letters[0]))
    return 26 * (letters[0] - 64) + (letters[1] - 64);
  return -1;
}

std::string CDataOperate::PadRight(const std::string& text, size_t width, char fill) {
  std::string padded = text;
  // The test also keeps the unsigned subtraction from wrapping when the text is longer than width.
  if (padded.size() < width) padded.append(width - padded.size(), fill);
  return padded;
}

bool CDataOperate::TableExists(Connection* conn, const std::string& table) {
  try {
    // The condition is never true, so no rows are fetched. The name is pasted in as given, and any
    // failure to open counts as a missing table.
    auto query = CreateQuery(conn, "Select * From " + table + " Where 1=0");
    query->Open();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace tools
