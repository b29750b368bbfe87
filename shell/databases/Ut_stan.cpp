/*
 * Copies one row of stan between a plain record and the current record of a query, looking each
 * column up by name. The caller points Stan at its own record and opens the query before
 * ExchangeRecord runs.
 */
#include "shell/databases/Ut_stan.h"

#include "platform/dataset/TField.h"

namespace shell {

// Resets just the dictionary columns; the texts and flags inherited from CNode keep their values.
void CStan::Clear() {
  for (std::string* text : {&fmode, &fcode, &fname, &ftype, &fdz, &fpict, &AMemo, &fDefault}) text->clear();
  flen = 0;
}

CStan_Rs::CStan_Rs(platform::TComponent* owner) : TADOQuery(owner) {}

// Stan is dereferenced unchecked, so it must be set. Writing only fills the fields: posting the
// record stays with the caller.
int CStan_Rs::ExchangeRecord(bool toFields) {
  CStan& row = *Stan;
  if (toFields) {
    FieldByName("fmode")->SetAsString(row.fmode);
    FieldByName("fcode")->SetAsString(row.fcode);
    FieldByName("fname")->SetAsString(row.fname);
    FieldByName("ftype")->SetAsString(row.ftype);
    FieldByName("flen")->SetAsFloat(row.flen);
    FieldByName("fdz")->SetAsString(row.fdz);
    FieldByName("fpict")->SetAsString(row.fpict);
    FieldByName("fDefault")->SetAsString(row.fDefault);
    FieldByName("AMemo")->SetAsString(row.AMemo);
  } else {
    row.fmode = FieldByName("fmode")->AsString();
    row.fcode = FieldByName("fcode")->AsString();
    row.fname = FieldByName("fname")->AsString();
    row.ftype = FieldByName("ftype")->AsString();
    row.flen = static_cast<float>(FieldByName("flen")->AsFloat());
    row.fdz = FieldByName("fdz")->AsString();
    row.fpict = FieldByName("fpict")->AsString();
    row.AMemo = FieldByName("AMemo")->AsString();
    row.fDefault = FieldByName("fDefault")->AsString();
  }
  return 0;
}

}  // namespace shell
