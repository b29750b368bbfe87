#pragma once
// The comma-separated stream format of in-memory tables, in which the rights of a user
// group are stored: an optional version line and definition section (fields, indexes),
// a field-name line and one line per record. Values use fixed formats, never the
// process's: dates "dd/mm/yyyy", times "hh:nn:ss", "." before decimals, no currency
// symbol. Texts are written in the coded form, bytes in the six-bit encoding.
//
// The reader takes untrusted bytes: whatever does not fit raises EConvertError, and
// nothing is read past the input.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/dataset/TMemTable.h"
#include "platform/dataset/TStream.h"

namespace shell {

using platform::TMemTable;
using platform::TStream;

// What the writer saves.
enum TMemTableSaveFlag : unsigned {
  mtfSaveData = 1u << 0,           // fields of the kind Data
  mtfSaveCalculated = 1u << 1,     // fields of the kind Calculated
  mtfSaveLookup = 1u << 2,         // fields of the kind Lookup
  mtfSaveNonVisible = 1u << 3,     // fields that are not visible
  mtfSaveBlobs = 1u << 4,          // Blob, Memo, Graphic, FmtMemo, ParadoxOle, DBaseOle, TypedBinary
  mtfSaveDef = 1u << 5,            // the version line and the definition section
  mtfSaveIndexDef = 1u << 6,       // the index section inside the definitions
  mtfSkipUnsaved = 1u << 7,        // unsaved fields leave no line, name or empty token
  mtfIgnoreFilter = 1u << 8,       // records the filter hides are saved too
  mtfKeepLocalFormats = 1u << 9,   // values in the process's own texts, not the fixed formats
  mtfIgnoreRange = 1u << 10,       // records outside the table's key range are saved too
  mtfIgnoreMasterDetail = 1u << 11,  // records outside the master/detail restriction too
  mtfSaveDeltas = 1u << 12,        // refused
  mtfAppend = 1u << 13,            // written after what the stream or file holds
  mtfSaveFieldKind = 1u << 14,     // each field line names its kind, else "Data"
  mtfSaveNoHeader = 1u << 15,      // no field-name line
};
using TMemTableSaveFlags = unsigned;

constexpr TMemTableSaveFlags kMemTableDefaultSave =
    mtfSaveData | mtfSaveCalculated | mtfSaveLookup | mtfSaveNonVisible | mtfSaveBlobs | mtfSaveDef | mtfSaveIndexDef;

// The table's stream settings (the defaults are what every table of the shell uses).
struct TMemTableStreamSettings {
  char quote = '"';
  char fieldDelimiter = ',';
  char recordDelimiter = ',';  // '\0': none
  std::string trueText = "True";
  std::string falseText = "False";
  // Above 0: a load stops after this many records.
  int loadLimit = 0;
  // The writer's progress, 0 to 100: at the start, every 100 records and at the end.
  std::function<void(int percent)> onProgress;
};

// Loads the bytes into the table. An empty text changes nothing. A definition section
// replaces the table's fields and indexes; without it the records go into the
// table's fields matched by display name. Raises EConvertError for a stream that does
// not fit ("Unknown field type (%s) in CSV file. (%s)", a bad number or date, a bad
// code); the records read before it stay. A date or time in the process's own text (as
// a stream saved with mtfKeepLocalFormats holds it) is read too. Gives false when the
// load limit left records of the stream unread: the table was not loaded completely.
bool LoadMemTable(TMemTable& table, std::string_view bytes, const TMemTableStreamSettings& settings = {});
// From the stream's position to its end.
bool LoadMemTableFromStream(TMemTable& table, TStream& stream, const TMemTableStreamSettings& settings = {});
// The file at the Windows-form path; raises EConvertError when it cannot be read.
bool LoadMemTableFromFile(TMemTable& table, const std::string& winPath, const TMemTableStreamSettings& settings = {});

// The table (which must be open) in the stream format. The save-deltas flag raises
// "Saving deltas is supported only in binary format.".
std::string SaveMemTable(TMemTable& table, TMemTableSaveFlags flags, const TMemTableStreamSettings& settings = {});
// Written at the stream's position (its end with mtfAppend).
void SaveMemTableToStream(TMemTable& table, TStream& stream, TMemTableSaveFlags flags,
                          const TMemTableStreamSettings& settings = {});
// Replaces the file (or, with mtfAppend and an existing file, adds to its end); raises
// EConvertError when it cannot be written.
void SaveMemTableToFile(TMemTable& table, const std::string& winPath, TMemTableSaveFlags flags,
                        const TMemTableStreamSettings& settings = {});

}  // namespace shell
