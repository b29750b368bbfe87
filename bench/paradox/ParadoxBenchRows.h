#pragma once
// The rows both sides of the Paradox benchmark write and read: a table laid out as
// the information architecture's backup table STAN (a 7-byte key, short and long
// texts, a BCD length and a memo), row n with texts derived from n.

#include <cstdint>
#include <cstdio>
#include <string>

namespace paradoxbench {

struct TStanRow {
  std::string Code, Mode, Name, Type, Length, Codes, Picture, Memo, Default;
};

inline TStanRow MakeRow(int n) {
  char code[16];
  std::snprintf(code, sizeof code, "%07d", n);
  TStanRow row;
  row.Code = code;
  row.Mode = std::to_string(n % 3);
  row.Name = "name of item " + std::to_string(n) + " in the architecture";
  row.Type = n % 2 ? "C" : "N";
  row.Length = std::to_string(n % 1000) + "." + std::to_string(n % 10);
  row.Codes = "ZB" + std::to_string(n % 97);
  row.Picture = "0";
  row.Memo = std::string(static_cast<size_t>(20 + n % 200), static_cast<char>('a' + n % 26));
  row.Default = n % 5 ? "" : "default " + std::to_string(n);
  return row;
}

// What a side read back: rows, and the bytes of their texts, to compare the sides.
struct TReadBack {
  int64_t Rows = 0;
  int64_t Bytes = 0;
};

struct TTimes {
  double Write = 0;  // seconds
  double Read = 0;
  TReadBack Back;
};

// Each side writes `rows` rows into a new table in `folder` and reads them back.
TTimes RunLayer(const std::string& folder, int rows);
TTimes RunSqlite(const std::string& path, int rows);

}  // namespace paradoxbench
