// The reader of the in-memory-table stream format. The input is untrusted: sizes are
// bounded, codes checked, and every step stays inside the given bytes.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dataset/FieldKinds.h"
#include "platform/errors/EConvertError.h"
#include "platform/files/WholeFile.h"
#include "platform/text/Gbk.h"
#include "platform/text/NumberText.h"
#include "shell/memtable/MemTableCodecs.h"
#include "shell/memtable/MemTableStream.h"
#include "shell/memtable/MemTableValueText.h"

namespace shell {

using platform::TField;
using platform::TFieldType;

namespace {

// The longest text or byte field a definition may ask for: a record of the table is
// laid out from these sizes, so an untrusted stream must not choose them freely.
constexpr int kMaxFieldSize = 8192;
// And how much a load may ask for in all: the fields of one record, and the records'
// images together (a line of two bytes may add a record of the whole record size).
constexpr int kMaxFieldCount = 4096;
// The field size and count limits alone would let one record reach 4096 * 8192 bytes, or 32 MiB,
// so ReadRecords also checks the sum over its fields before it appends the first record.
constexpr int64_t kMaxRecordBytes = 1 << 20;
// Each record is charged its full size plus the length of its line. With records of exactly 1 MiB,
// 63 fit and the 64th raises, because the lines come on top of the full 64 MiB.
constexpr int64_t kMaxLoadedBytes = int64_t{64} << 20;

// Splits the bytes into lines; any run of CR, LF and NUL ends a line.
class LineReader {
 public:
  explicit LineReader(std::string_view bytes) : bytes_(bytes) {}
  // The next non-empty line; nullopt at the end.
  std::optional<std::string_view> Next() {
    // NUL ends a line too. The coded form writes NUL, CR and LF inside texts as pairs, so such
    // values do not split a line here.
    auto isEnd = [](char c) { return c == '\r' || c == '\n' || c == '\0'; };
    while (at_ < bytes_.size() && isEnd(bytes_[at_])) ++at_;
    if (at_ >= bytes_.size()) return std::nullopt;
    const size_t start = at_;
    while (at_ < bytes_.size() && !isEnd(bytes_[at_])) ++at_;
    return bytes_.substr(start, at_ - start);
  }

 private:
  // The lines given out are views into the caller's buffer, which has to outlive them.
  std::string_view bytes_;
  size_t at_ = 0;
};

// Names match without regard to ASCII case, so "integer" is ftInteger. A name outside the table
// gives nullopt, which ReadFieldLine turns into an error.
std::optional<TFieldType> AcceptedFieldType(std::string_view name) {
  static const std::array<std::pair<const char*, TFieldType>, 25> types = {{
      {"String", platform::ftString},       {"SmallInt", platform::ftSmallint},
      {"Integer", platform::ftInteger},     {"Word", platform::ftWord},
      {"Boolean", platform::ftBoolean},     {"Float", platform::ftFloat},
      {"Currency", platform::ftCurrency},   {"BCD", platform::ftBCD},
      {"Date", platform::ftDate},           {"Time", platform::ftTime},
      {"DateTime", platform::ftDateTime},   {"Bytes", platform::ftBytes},
      {"VarBytes", platform::ftVarBytes},   {"AutoInc", platform::ftAutoInc},
      {"Blob", platform::ftBlob},           {"Memo", platform::ftMemo},
      {"Graphic", platform::ftGraphic},     {"FmtMemo", platform::ftFmtMemo},
      {"ParadoxOle", platform::ftParadoxOle}, {"DBaseOle", platform::ftDBaseOle},
      {"TypedBinary", platform::ftTypedBinary}, {"FixedChar", platform::ftFixedChar},
      {"Largeint", platform::ftLargeint},   {"ADT", platform::ftADT},
      {"Array", platform::ftArray},
  }};
  for (const auto& [typeName, type] : types)
    if (platform::GbkSameTextIgnoreAsciiCase(name, typeName)) return type;
  return std::nullopt;
}

// Unlike the type names, these are compared exactly: "lookup" gives nullopt, and the caller then
// falls back to the kind Data.
std::optional<platform::TFieldKind> FieldKindNamed(std::string_view name) {
  if (name == "Data") return platform::fkData;
  if (name == "Calculated") return platform::fkCalculated;
  if (name == "Lookup") return platform::fkLookup;
  if (name == "InternalCalc") return platform::fkInternalCalc;
  if (name == "Aggregate") return platform::fkAggregate;
  return std::nullopt;
}

// The range is checked on the wide value before the cast; otherwise 4294967297 would be narrowed
// to 1 and pass as a valid size.
int WholeNumber(const std::string& item) {
  const auto value = platform::TextToInt(item);
  if (!value || *value < INT32_MIN || *value > INT32_MAX)
    platform::RaiseConvertError("'%s' is not a valid integer value", {item});
  return static_cast<int>(*value);
}

// Runs once over one input: header, column mapping, then records. The stages draw from the same
// LineReader, so the order of the calls decides which stage a line belongs to, and columns_
// carries the link from a token's position to its field into the record stage.
class Reader {
 public:
  Reader(TMemTable& table, std::string_view bytes, const TMemTableStreamSettings& settings)
      : table_(table), lines_(bytes), settings_(settings) {}

  // False when the load limit left records unread.
  bool Read() {
    std::optional<std::string_view> nameLine = ReadHeader();
    // The end marker of a definition section has already opened the table; this covers a stream
    // without that section.
    if (!table_.Active()) table_.Open();
    if (!nameLine) {
      for (int i = 0; i < table_.FieldCount(); ++i) columns_.push_back(table_.Fields(i));
      return true;
    }
    MapColumns(*nameLine);
    return ReadRecords();
  }

 private:
  LineTokenizer Tokens(std::string_view line) const {
    return LineTokenizer(line, settings_.quote, settings_.fieldDelimiter, settings_.recordDelimiter);
  }

  // Reads the version line and the definitions; gives the field-name line, or nullopt
  // when the stream ended first.
  std::optional<std::string_view> ReadHeader() {
    bool definitions = false, indexes = false;
    while (std::optional<std::string_view> line = lines_.Next()) {
      LineTokenizer tokens = Tokens(*line);
      // The writer quotes a whole definition as one token, so `first` holds its full text without
      // the outer quotes. A null token becomes an empty text, which equals no marker.
      const std::string first = tokens.Next().value_or(std::string());
      CheckClosed(tokens, *line);
      if (first == "@@FILE VERSION@@") {
        tokens.Next();
      } else if (first == "@@TABLEDEF START@@") {
        // Closed before its definitions are cleared, and opened again only at the end marker, when
        // the field lines have been read.
        table_.Close();
        table_.ClearFieldDefs();
        definitions = true;
      } else if (first == "@@TABLEDEF END@@") {
        definitions = false;
        table_.Open();
      } else if (first == "@@INDEXDEF START@@") {
        table_.IndexDefs().Clear();
        indexes = true;
      } else if (first == "@@INDEXDEF END@@") {
        indexes = false;
      } else if (!definitions) {
        // Tested before `indexes`, so outside the definitions a line that is no marker is the
        // field-name line. It is given back whole because MapColumns tokenises it from the start.
        return line;
      } else if (indexes) {
        ReadIndexLine(*line, first);
      } else {
        ReadFieldLine(*line, first);
      }
    }
    // At this point the table is closed and may have only part of its fields; a plain return would
    // let Read open it like that.
    if (definitions) platform::RaiseConvertError("The table definitions end before \"@@TABLEDEF END@@\" in CSV file.", {});
    return std::nullopt;
  }

  // A quote that runs to the line's end means the stream was cut inside a value.
  static void CheckClosed(const LineTokenizer& tokens, std::string_view line) {
    if (tokens.LeftOpen()) platform::RaiseConvertError("Quoted value left open in CSV file. (%s)", {line});
  }

  // `text` is the unquoted definition; `line` serves only the messages. In Name=String,20,"Full
  // name","",10,REQ,Data,"" the five fixed items are type, size, label, mask and width. REQ sets
  // `required`, and the two items left over, Data and an empty text, become kind and default
  // expression.
  void ReadFieldLine(std::string_view line, const std::string& text) {
    const size_t equals = text.find('=');
    // Without "=" the whole text becomes the name and the items stay empty, so the empty type name
    // raises below.
    const std::string name = text.substr(0, equals);
    std::vector<std::string> items =
        SplitDefinitionItems(equals == std::string::npos ? std::string_view() : std::string_view(text).substr(equals + 1));
    const std::string typeName = items.empty() ? std::string() : items[0];
    const std::optional<TFieldType> type = AcceptedFieldType(typeName);
    if (!type) platform::RaiseConvertError("Unknown field type (%s) in CSV file. (%s)", {typeName, line});
    // A short definition is filled up with empty items so that the indices 1 to 4 exist.
    items.resize(std::max<size_t>(items.size(), 5));
    const int size = WholeNumber(items[1]);
    if (size < 0 || size > kMaxFieldSize) platform::RaiseConvertError("Invalid field size %s (%s)", {items[1], line});
    platform::TMemFieldSettings settings;
    settings.displayLabel = items[2];
    settings.editMask = items[3];
    settings.displayWidth = WholeNumber(items[4]);
    bool required = false;
    std::vector<std::string> rest;
    for (size_t i = 5; i < items.size(); ++i) {
      if (items[i] == "REQ")
        required = true;
      else if (items[i] == "RO")
        settings.readOnly = true;
      else if (items[i] == "INV")
        settings.visible = false;
      else
        rest.push_back(items[i]);
    }
    if (!rest.empty()) settings.kind = FieldKindNamed(rest[0]).value_or(platform::fkData);
    if (rest.size() > 1) settings.defaultExpression = rest[1];
    // Checked before the field is added: the 4096th is accepted and the 4097th raises.
    if (table_.FieldDefs().Count() >= kMaxFieldCount)
      platform::RaiseConvertError("More than %s fields in CSV file.", {std::to_string(kMaxFieldCount)});
    table_.FieldDefs().Add(name, *type, size, required);
    // The settings are reached by index, so this has to follow Add, which makes the new definition
    // the last one.
    table_.FieldSettings(table_.FieldDefs().Count() - 1) = settings;
  }

  // The options are searched for in the raw line, so their order is free.
  // Idx="A;B","Idx",DESC,UNIQ gives the name Idx, the fields A;B and two options; the repeated
  // name is not used.
  void ReadIndexLine(std::string_view line, const std::string& text) {
    const size_t equals = text.find('=');
    const std::vector<std::string> items =
        SplitDefinitionItems(equals == std::string::npos ? std::string_view() : std::string_view(text).substr(equals + 1));
    platform::TIndexOptions options = 0;
    if (line.find(",CASE") != std::string_view::npos) options |= platform::ixCaseInsensitive;
    if (line.find(",DESC") != std::string_view::npos) options |= platform::ixDescending;
    if (line.find(",UNIQ") != std::string_view::npos) options |= platform::ixUnique;
    table_.IndexDefs().Add(text.substr(0, equals), items.empty() ? std::string() : items[0], options);
  }

  // Adds one entry per token, even for a name that no field has: the null entry keeps the later
  // columns aligned with the tokens of the records. When two fields share a label, the first one
  // gets the column.
  void MapColumns(std::string_view line) {
    LineTokenizer tokens = Tokens(line);
    for (int i = 0; !tokens.AtEnd(); ++i) {
      const std::string token = tokens.Next().value_or(std::string());
      CheckClosed(tokens, line);
      TField* field = nullptr;
      if (token.empty()) {
        if (i < table_.FieldCount()) field = table_.Fields(i);
      } else {
        for (int f = 0; f < table_.FieldCount() && !field; ++f)
          if (platform::GbkUpperAscii(table_.Fields(f)->DisplayLabel()) == platform::GbkUpperAscii(token))
            field = table_.Fields(f);
      }
      columns_.push_back(field);
    }
  }

  int64_t RecordBytes() {
    int64_t bytes = 0;
    for (int i = 0; i < table_.FieldDefs().Count(); ++i)
      bytes += 1 + platform::FieldDataSize(table_.FieldDefs()[i].DataType, table_.FieldDefs()[i].Size);
    return bytes;
  }

  bool ReadRecords() {
    table_.ResetAutoInc();
    const int64_t recordBytes = RecordBytes();
    if (recordBytes > kMaxRecordBytes)
      platform::RaiseConvertError("A record of %s bytes is too large in CSV file.", {std::to_string(recordBytes)});
    int64_t loadedBytes = 0;
    int loaded = 0;
    while (std::optional<std::string_view> line = lines_.Next()) {
      // Tested only once another line is found: with a limit of 2, a stream of two records still
      // gives true, and a third line gives false.
      if (settings_.loadLimit > 0 && loaded == settings_.loadLimit) return false;
      ++loaded;
      // Charged before Append, so the record that crosses the limit is not added.
      loadedBytes += recordBytes + static_cast<int64_t>(line->size());
      if (loadedBytes > kMaxLoadedBytes)
        platform::RaiseConvertError("The records of CSV file need more than %s bytes.", {std::to_string(kMaxLoadedBytes)});
      table_.Append();
      LineTokenizer tokens = Tokens(*line);
      // Columns past the line's end stay null; stopping there keeps the work within
      // the line's bytes however many columns the field-name line announced.
      for (size_t i = 0; i < columns_.size() && !tokens.AtEnd(); ++i) {
        // Null is kept apart from empty text here, unlike in the header lines: a null token clears
        // the field, while "" stores an empty text.
        const std::optional<std::string> token = tokens.Next();
        CheckClosed(tokens, *line);
        if (columns_[i]) Store(*columns_[i], token);
      }
      table_.Post();
    }
    return true;
  }

  void Store(TField& field, const std::optional<std::string>& token) {
    const TFieldType type = field.DataType();
    if (!token) return field.Clear();
    if (type == platform::ftADT || type == platform::ftArray) return;
    // Has to come before the blob test, because a type may be both a blob and coded text, and its
    // token would then be decoded as six-bit bytes.
    if (IsCodedTextType(type)) return field.SetAsString(DecodeCodedText(*token));
    if (type == platform::ftBytes || type == platform::ftVarBytes || platform::IsBlobFieldType(type)) {
      const std::string bytes = DecodeSixBit(*token);
      return field.SetAsBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    // Only the exact true text gives true; anything else, not just the false text, is stored as
    // false.
    if (type == platform::ftBoolean) return field.SetAsBoolean(*token == settings_.trueText);
    SetFieldFromValueText(field, *token);
  }

  TMemTable& table_;
  LineReader lines_;
  const TMemTableStreamSettings& settings_;
  // Filled after the header is read and the table is open, since a definition section replaces the
  // fields these pointers name. Null marks a column whose values are read and dropped.
  std::vector<TField*> columns_;
};

}  // namespace

bool LoadMemTable(TMemTable& table, std::string_view bytes, const TMemTableStreamSettings& settings) {
  if (bytes.empty()) return true;
  bool complete = true;
  table.DisableControls();
  try {
    complete = Reader(table, bytes, settings).Read();
  } catch (...) {
    // An error between Append and Post leaves a half-filled record, which is cancelled here while
    // the posted ones stay. An error in the header can come with the table closed, hence the test
    // of the state.
    if (table.State() == platform::dsInsert || table.State() == platform::dsEdit) table.Cancel();
    table.EnableControls();
    throw;
  }
  table.EnableControls();
  if (table.Active()) table.First();
  return complete;
}

bool LoadMemTableFromStream(TMemTable& table, TStream& stream, const TMemTableStreamSettings& settings) {
  const int64_t start = stream.Position();
  const int64_t size = stream.Size();
  // A position past the stream's end counts as length 0, and LoadMemTable then leaves the table
  // unchanged.
  std::string bytes(static_cast<size_t>(std::max<int64_t>(0, size - start)), '\0');
  // Cut to what was really read, so that the zero filling is not parsed as input.
  bytes.resize(static_cast<size_t>(stream.Read(bytes.data(), static_cast<int64_t>(bytes.size()))));
  return LoadMemTable(table, bytes, settings);
}

bool LoadMemTableFromFile(TMemTable& table, const std::string& winPath, const TMemTableStreamSettings& settings) {
  std::string bytes;
  if (!platform::ReadWholeFile(winPath, bytes)) platform::RaiseConvertError("Cannot open file \"%s\"", {winPath});
  return LoadMemTable(table, bytes, settings);
}

}  // namespace shell
