#pragma once
// Rows of the data dictionary stan of a subsystem database: one row per group,
// information set and item. CStan holds one row; CStan_Rs moves it between the record
// and the current record of a query over stan. The maintenance modules use them to back
// up subsystem data, copy templates and make the table of an information set.

#include <string>

#include "platform/access/TADOQuery.h"

namespace shell {

// The common head of the dictionary's row records: three texts and two flags that the
// modules keep with a row; the shell itself neither reads nor changes them.
class CNode {
 public:
  std::string Text1;
  std::string Text2;
  std::string Text3;
  bool Flag1 = false;
  bool Flag2 = false;
};

class CStan : public CNode {
 public:
  // Every text empty, flen 0.
  void Clear();

  std::string fmode;  // 1 group, 2 information set, 3 item
  std::string fcode;  // a set: three characters (V second: virtual); an item: set code + more
  std::string fname;
  std::string ftype;  // an item's one-letter type
  float flen = 0;     // one decimal place in the table
  std::string fdz;    // the item's code table
  std::string fpict;  // "1" main set, "2" .. "11" the special items
  std::string AMemo;
  std::string fDefault;
};

// A query over stan; the caller sets its connection, its SQL and the row it exchanges.
class CStan_Rs : public platform::access::TADOQuery {
 public:
  explicit CStan_Rs(platform::TComponent* owner = nullptr);

  // true: the row into the current record (the caller has put the query into insert or
  // edit state); false: the current record into the row, a null as the empty text or 0.
  // A missing column raises the framework's field-not-found error. Returns 0.
  int ExchangeRecord(bool toFields);

  std::string TableName = "stan";
  CStan* Stan = nullptr;  // not owned
};

}  // namespace shell
