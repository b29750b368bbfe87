#pragma once
// How one column of a template table goes from a source row (a cell as SQLite stored
// it, in a column shaped as a query's field) into the new row: the value a clerk's
// dataset would post for it. The copy always did it by fields: the source's field of
// the column read as a text, a number or bytes, set into a field of the destination's
// type and size, and bound as a posted record binds that field. That stays the rule;
// the usual pairs (a text into a text, a whole number into a whole number, a decimal
// into a decimal, a memo or blob into a memo or blob) are converted straight from the
// cell, to the same value, and every other pair, or a value those would refuse, still
// goes by the fields.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/access/AccessColumns.h"

namespace platform {
class TField;
}

namespace shell {

// How the copy asks for a column's value.
enum class TemplateTransfer { Text, Integer, Blob };

// What is written for a column of the new row.
struct TransferredValue {
  enum Kind : uint8_t { Unwritten, Null, Integer, Real, Text, Blob } kind = Unwritten;
  int64_t integer = 0;
  double real = 0;
  std::string_view bytes;  // Text and Blob: valid until the column's next value
};

class TemplateColumnTransfer {
 public:
  // `sourceField` is a field of the source column's type in a one-row scratch table,
  // `target` one of the destination column's type and size; both stay the caller's.
  TemplateColumnTransfer(const platform::access::AccessColumn& source, platform::TField* sourceField,
                         platform::TField* target, TemplateTransfer transfer);

  // The value of the cell in the new row. Raises as the fields would: a text that is no
  // number for a number column, a number out of the column's range.
  TransferredValue Convert(const platform::access::AccessCell& cell);
  // The destination field (its name and width name a text too long for it).
  const platform::TField& Target() const { return *target_; }

 private:
  enum class Path { Text, Whole, Decimal, Bytes, Fields };
  static Path PathFor(const platform::access::AccessColumn& source, const platform::TField& target,
                      TemplateTransfer transfer);
  std::string_view SourceText(const platform::access::AccessCell& cell);
  bool WholeNumber(const platform::access::AccessCell& cell, int64_t& value);
  TransferredValue ByFields(const platform::access::AccessCell& cell);
  TransferredValue TargetValue();

  platform::access::AccessColumn source_;
  platform::TField* sourceField_;
  platform::TField* target_;
  TemplateTransfer transfer_;
  bool direct_;  // a text or bytes into a memo or blob: by its bytes
  Path path_;
  std::vector<uint8_t> stored_;  // the source cell's stored form
  std::string text_;             // a value made here, while it is bound
};

}  // namespace shell
