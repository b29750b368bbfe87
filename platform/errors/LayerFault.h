#pragma once
// What a failure of a layer underneath the programs (the Access layer, the Paradox
// layer, a field's conversion) was about: its kind and the file, table, field or value
// it names. A layer keeps its own text for logs; a program tells the user in its own
// words from the fault (platform/errors/RefusalText.h) without reading that text.

#include <exception>
#include <string>

#include "platform/errors/EConvertError.h"
#include "platform/errors/EDatabaseError.h"

namespace platform {

enum class FaultKind {
  Unknown,          // nothing is known beyond the layer's text
  FileMissing,      // the file is not there
  Unreadable,       // the file is there but cannot be read
  NotSuiteFile,     // not a file of this suite (random bytes, another program's file)
  WindowsDatabase,  // a database of the Windows suite, which this suite does not read
  JetNotConverted,  // a database of the Windows suite that could not be converted (detail: why)
  Damaged,          // cut short or inconsistent
  MissingTable,     // the database or folder holds no such table
  OtherLayout,      // a table whose columns are not the ones expected
  Duplicate,        // a key, number or name that is there already
  TooLong,          // a text longer than its field holds
  NotANumber,       // a text that is no number where a number is asked for
  InUse,            // another program holds the file
  Exists,           // the file to be made is there already
  WriteFailed,      // the file could not be written, moved or deleted
};

struct LayerFault {
  FaultKind kind = FaultKind::Unknown;
  std::string file;    // Windows form, as the layer was given it ("" when not known)
  std::string table;   // GBK
  std::string field;   // GBK
  std::string value;   // the refused value (NotANumber), GBK
  int width = 0;       // TooLong: the characters the field holds
  std::string detail;  // the layer's own reason, without the file's name
};

// Carried beside an exception's own base by the errors that know their fault.
class CarriesFault {
 public:
  explicit CarriesFault(LayerFault fault) : fault_(std::move(fault)) {}
  virtual ~CarriesFault() = default;
  const LayerFault& Fault() const { return fault_; }

 private:
  LayerFault fault_;
};

// A database error that knows its fault (what the Access layer raises).
class EFaultDatabaseError : public EDatabaseError, public CarriesFault {
 public:
  EFaultDatabaseError(const std::string& message, LayerFault fault)
      : EDatabaseError(message), CarriesFault(std::move(fault)) {}
};

// A conversion error that names the field and the value it refused.
class EFieldConvertError : public EConvertError, public CarriesFault {
 public:
  EFieldConvertError(const std::string& message, LayerFault fault)
      : EConvertError(message), CarriesFault(std::move(fault)) {}
};

// The fault of a caught error: its own when it carries one, a Paradox error's by its
// code, otherwise Unknown with the error's text as the detail.
LayerFault FaultOf(const std::exception& error);

// Whether the error comes from a layer underneath (a database or conversion error) and
// not from a program, whose texts are its own Chinese.
bool IsLayerError(const std::exception& error);

}  // namespace platform
