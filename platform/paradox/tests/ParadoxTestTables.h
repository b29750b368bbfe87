#pragma once
// Test helper: the Create Table statements of the programs' Paradox tables (backup
// tables and the template exchange tables, written one clause per line as the
// programs write them), and random rows for any layout.

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace platform::paradox_test {

struct TableStatement {
  std::string Table;
  std::string Sql;
};

inline std::string Lines(std::initializer_list<const char*> lines) {
  std::string sql;
  for (const char* line : lines) sql += std::string(line) + "\r\n";
  return sql;
}

inline std::vector<TableStatement> ProgramTables() {
  return {
      {"STAN", Lines({" CREATE TABLE  STAN         ", " (                          ",
                      "    FCODE      varchar(7),  ", "    FMODE      varchar(1),  ",
                      "    FNAME     varchar(40),  ", "    FTYPE      varchar(1),  ",
                      "    FLEN     decimal(5,1),  ", "    FDZ       varchar(15),  ",
                      "    FPICT      varchar(1),  ", "    AMEMO       BLOB(0,1),  ",
                      "    FDefault  varchar(40),  ", "    PRIMARY KEY(FCODE)      ",
                      " )                          "})},
      {"DZLIST", Lines({"  CREATE TABLE  DZLIST    ", "  (                       ", "     NAME     varchar(8), ",
                        "     HZMS    varchar(30), ", "     NOLEN    decimal(2), ", "     DZLEN    decimal(2), ",
                        "     JCLEN    decimal(2), ", "     PRIMARY KEY(NAME)    ", "  )                       "})},
      {"A51", " Create Table 'A51.DB'   (       A0000   VARCHAR(10) ,      XH          INTEGER ,      FAUTONO INTEGER"
              "     ,A5101 VARCHAR (20),A5102 DECIMAL (5,1),  PRIMARY KEY(A0000,XH,FAUTONO)    ) "},
      {"A01", " Create Table 'A01.DB'   ( A0000 VARCHAR(10),A0101 VARCHAR (20),A0102 Integer,A0103 Float,"
              "A0104 DECIMAL (10,2),A0105 BLOB(1,2),A0106 BLOB(0,1),  PRIMARY KEY(A0000)    ) "},
      {"CXTJ_MASTER", Lines({"Create Table CXTJ_MASTER", "(", "FCXTJ_NAME Varchar(30),", "XH Integer,",
                             "FAUTONO Integer,", "FMEMO BLOB(0,1),", "Primary Key(FCXTJ_NAME)", ")"})},
      {"CXTJ", Lines({"Create Table CXTJ", "(", "FCXTJ_NAME Varchar(30),", "FAUTONO AUTOINC,", "FNAME Varchar(6),",
                      "DNAME Varchar(4),", "LOP Varchar(3),", "COP Integer,", "VALUE1 Varchar(20),",
                      "VALUE2 Varchar(20),", "FLEN Integer,", "USENAME Varchar(10),", "REM Varchar(30),",
                      "Primary Key(FCXTJ_NAME,FAUTONO)", ")"})},
      {"TBList", Lines({"Create Table TBList", "(", "FNO Integer,", "FNAME VarChar(40),", "USERNAME VarChar(10),",
                        "BTM VarChar(50),", "STB BLOB(0,1),", "ITEM BLOB(0,1),", "LPP Integer,", "PMODE VarChar(3),",
                        "FONT BLOB(0,1),", "RD BLOB(0,1),", "TBBS BLOB(1,2),", "Primary Key(FNO)", ")"})},
      {"XHK", Lines({"Create Table XHK", "(", "FNO Integer,", "FTYPE VarChar(1),", "FNAME VarChar(30),",
                     "FF1 VarChar(10),", "FS1 VarChar(2),", "VAL11 VarChar(16),", "VAL12 VarChar(16),",
                     "FF2 VarChar(10),", "FS2 VarChar(2),", "VAL21 VarChar(16),", "VAL22 VarChar(16),",
                     "TJ VarChar(254),", "Primary Key(FNO)", ")"})},
      {"CXJG_MASTER", Lines({"Create Table CXJG_MASTER", "(", "FCXJG_NAME Varchar(30),", "XH Integer,",
                             "FAUTONO Integer,", "FMEMO BLOB(0,1),", "Primary Key(FCXJG_NAME)", ")"})},
      {"CXJG", Lines({"Create Table CXJG", "(", "FCXJG_NAME Varchar(30),", "FAUTONO AUTOINC,", "FNAME Varchar(6),",
                      "DNAME Varchar(20),", "WIDTH Integer,", "XH Integer,", "DM Varchar(3),", "USERNAME Varchar(10),",
                      "REM Varchar(20),", "EXP Varchar(40),", "Primary Key(FCXJG_NAME,FAUTONO)", ")"})},
      {"TJList", Lines({"Create Table TJList", "(", "FNO varChar(6),", "FNAME VarChar(40),", "FTJBS BLOB(1,2),",
                        "FTJHTJ BLOB(0,1),", "FTJLTJ BLOB(0,1),", "FTJAithmetic BLOB(0,1),", "Primary Key(FNO)",
                        ")"})},
  };
}

// GBK text of up to `length` bytes: ASCII, whole two-byte characters and lone bytes
// (a lead byte without its trail, 0x80, 0xFF), never a zero byte.
inline std::string RandomGbkText(std::mt19937& random, size_t length) {
  std::string text;
  while (text.size() < length) {
    switch (random() % 4) {
      case 0: text += static_cast<char>('A' + random() % 26); break;
      case 1:
        text += static_cast<char>(0xB0 + random() % 0x40);
        text += static_cast<char>(0xA1 + random() % 0x5E);
        break;
      case 2: text += static_cast<char>(0x81 + random() % 0x7E); break;  // a lead byte alone
      default: text += static_cast<char>(random() % 2 ? 0x80 : 0xFF); break;
    }
  }
  return text;
}

inline std::string RandomBytes(std::mt19937& random, size_t length) {
  std::string bytes(length, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() % 256);
  if (length >= 2) {
    bytes[0] = '\xFF';
    bytes[1] = '\xFE';
  }
  return bytes;
}

// The blob sizes every table meets: empty, one byte, around one blob-file block, and
// one spanning many; 32 fills its last 16-byte unit.
constexpr size_t kBlobSizes[] = {0, 1, 4095, 4096, 4097, 70000, 37, 32};

// A table file without its header's update time (4 bytes at 0x60, the second it was
// written), the one field that may rightly differ between two writes of one table.
inline std::string WithoutUpdateTime(std::string db) {
  if (db.size() >= 0x64) std::fill(db.begin() + 0x60, db.begin() + 0x64, '\0');
  return db;
}

}  // namespace platform::paradox_test
