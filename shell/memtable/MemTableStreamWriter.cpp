// The writer of the in-memory-table stream format.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/dataset/FieldKinds.h"
#include "platform/errors/EConvertError.h"
#include "platform/files/WholeFile.h"
#include "shell/memtable/MemTableCodecs.h"
#include "shell/memtable/MemTableStream.h"
#include "shell/memtable/MemTableValueText.h"

namespace shell {

using platform::TField;
using platform::TFieldType;

namespace {

const char* const kLineEnd = "\r\n";

// These spellings have to match FieldKindNamed in the reader, which compares them exactly. A kind
// without a case of its own is written as "Data".
const char* FieldKindName(platform::TFieldKind kind) {
  switch (kind) {
    case platform::fkCalculated: return "Calculated";
    case platform::fkLookup: return "Lookup";
    case platform::fkInternalCalc: return "InternalCalc";
    case platform::fkAggregate: return "Aggregate";
    default: return "Data";
  }
}

// Blobs that hold coded text are left out, which mirrors the order of the tests in the reader's
// Store. The two have to agree on a type, or a value is decoded in the wrong form.
bool IsSixBitType(TFieldType type) {
  return type == platform::ftBytes || type == platform::ftVarBytes ||
         (platform::IsBlobFieldType(type) && !IsCodedTextType(type));
}

// Serves a single Write call: out_ only grows, so a second call would add to the first text.
// Definitions, names and records all walk the same written_ list, which keeps their columns in
// step.
class Writer {
 public:
  Writer(TMemTable& table, TMemTableSaveFlags flags, const TMemTableStreamSettings& settings)
      : table_(table), flags_(flags), settings_(settings) {}

  std::string Write() {
    if (flags_ & mtfSaveDeltas) platform::RaiseConvertError("Saving deltas is supported only in binary format.", {});
    table_.CheckActive();
    table_.CheckBrowseMode();
    for (int i = 0; i < table_.FieldCount(); ++i) {
      TField* field = table_.Fields(i);
      // Without mtfSkipUnsaved an unsaved field keeps its column, with its value left empty. For
      // A, B, C with B unsaved, a record reads "1",,"3", and with the flag it reads "1","3",
      // instead.
      if (IsSaved(*field) || !(flags_ & mtfSkipUnsaved)) written_.push_back(field);
    }
    if (flags_ & mtfSaveDef) WriteDefinitions();
    if (!(flags_ & mtfSaveNoHeader)) WriteFieldNames();
    WriteRecords();
    return out_;
  }

 private:
  bool Has(TMemTableSaveFlag flag) const { return (flags_ & flag) != 0; }

  // InternalCalc and Aggregate fields have no flag of their own, so they do not count as saved
  // whatever the flags are.
  bool IsSaved(const TField& field) const {
    const platform::TMemFieldSettings& s = table_.SettingsOf(field);
    const bool kindSaved = (s.kind == platform::fkData && Has(mtfSaveData)) ||
                           (s.kind == platform::fkCalculated && Has(mtfSaveCalculated)) ||
                           (s.kind == platform::fkLookup && Has(mtfSaveLookup));
    if (!kindSaved) return false;
    if (!s.visible && !Has(mtfSaveNonVisible)) return false;
    const TFieldType type = field.DataType();
    const bool blob = type == platform::ftBlob || type == platform::ftMemo || type == platform::ftGraphic ||
                      type == platform::ftFmtMemo || type == platform::ftParadoxOle ||
                      type == platform::ftDBaseOle || type == platform::ftTypedBinary;
    return !blob || Has(mtfSaveBlobs);
  }

  std::string Quoted(std::string_view text) const { return QuoteText(text, settings_.quote); }

  void WriteMarker(const char* marker) { out_ += Quoted(marker) + kLineEnd; }

  void WriteDefinitions() {
    // The reader takes this number and drops it, so a load does not depend on it.
    out_ += Quoted("@@FILE VERSION@@") + settings_.fieldDelimiter + Quoted("251") + kLineEnd;
    WriteMarker("@@TABLEDEF START@@");
    // The definition is quoted twice: its items with double quotes, then the whole with the
    // stream's quote. With the default quote, the label "Name" inside it comes out as ""Name"",
    // and the reader undoes the outer layer before it splits the items.
    for (TField* field : written_) out_ += Quoted(CutAtZero(FieldDefinition(*field))) + kLineEnd;
    // The index section has to lie inside the definitions, because the reader looks at index lines
    // only there.
    if (Has(mtfSaveIndexDef)) {
      WriteMarker("@@INDEXDEF START@@");
      platform::TIndexDefs& indexes = table_.IndexDefs();
      for (int i = 0; i < indexes.Count(); ++i) out_ += Quoted(CutAtZero(IndexDefinition(indexes[i]))) + kLineEnd;
      WriteMarker("@@INDEXDEF END@@");
    }
    WriteMarker("@@TABLEDEF END@@");
  }

  // NUL ends a line for the reader, so a definition holding one would break off inside its quotes
  // and raise on load. Text from the first NUL on is not saved; without one, find gives npos and
  // the whole text stays.
  static std::string CutAtZero(const std::string& text) { return text.substr(0, text.find('\0')); }

  std::string FieldDefinition(const TField& field) const {
    const platform::TMemFieldSettings& s = table_.SettingsOf(field);
    const int defIndex = table_.FieldDefs().IndexOf(field.FieldName());
    // The field definition has precedence; the field's own size and required mark stand in when no
    // definition has its name.
    const int size = defIndex >= 0 ? table_.FieldDefs()[defIndex].Size : field.Size();
    const bool required = defIndex >= 0 ? table_.FieldDefs()[defIndex].Required : field.Required();
    std::string text = field.FieldName() + "=" + platform::FieldTypeName(field.DataType()) + "," +
                       std::to_string(size) + "," + QuoteText(field.DisplayLabel(), '"') + "," +
                       QuoteText(s.editMask, '"') + "," + std::to_string(s.displayWidth);
    if (required) text += ",REQ";
    if (field.ReadOnly()) text += ",RO";
    // A kind is written even without mtfSaveFieldKind, because the reader takes the first item
    // after the flags as the kind and the second as the default expression. Without it the
    // expression would be read as a kind.
    text += std::string(",") + (Has(mtfSaveFieldKind) ? FieldKindName(s.kind) : "Data");
    text += "," + QuoteText(s.defaultExpression, '"');
    return text;
  }

  std::string IndexDefinition(const platform::TIndexDef& index) const {
    std::string text = index.Name + "=" + Quoted(index.Fields) + "," + Quoted(index.Name);
    if (index.Options & platform::ixDescending) text += ",DESC";
    if (index.Options & platform::ixCaseInsensitive) text += ",CASE";
    if (index.Options & platform::ixUnique) text += ",UNIQ";
    return text;
  }

  // The delimiter also follows the last token, so two values give "1","2", before the line end. It
  // keeps a record of one null value from being an empty line, which the reader would skip.
  void EndRecordLine() {
    if (settings_.recordDelimiter != '\0') out_ += settings_.recordDelimiter;
    out_ += kLineEnd;
  }

  void WriteFieldNames() {
    for (size_t i = 0; i < written_.size(); ++i) {
      out_ += Quoted(written_[i]->DisplayLabel());
      if (i + 1 < written_.size()) out_ += settings_.fieldDelimiter;
    }
    EndRecordLine();
  }

  // An empty result, without quotes, is the null token; an empty text gives "" instead. This
  // difference is what lets the reader tell null from empty.
  std::string ValueToken(const TField& field) const {
    if (!IsSaved(field) || field.IsNull()) return std::string();
    const TFieldType type = field.DataType();
    if (type == platform::ftADT || type == platform::ftArray) return std::string();
    if (IsCodedTextType(type)) return Quoted(EncodeCodedText(field.AsString()));
    if (IsSixBitType(type)) {
      const std::vector<uint8_t> bytes = field.AsBytes();
      return Quoted(EncodeSixBit(std::string(bytes.begin(), bytes.end())));
    }
    if (type == platform::ftBoolean) return Quoted(field.AsBoolean() ? settings_.trueText : settings_.falseText);
    // A value in the process's own text can still be loaded where the reader falls back on that
    // form, as it does for dates and times.
    return Quoted(Has(mtfKeepLocalFormats) ? field.AsString() : FieldValueText(field));
  }

  // What restricts the records the table shows, as it was before the writer lifted
  // what the options ignore.
  struct Restrictions {
    bool filtered;
    std::optional<TMemTable::TKeyRange> range;
    platform::TDataSource* master;
  };

  void WriteRecords() {
    // Taken before anything is lifted, as Restore compares the table with this state.
    const Restrictions saved{table_.Filtered(), table_.Range(), table_.MasterSource()};
    const platform::TBookmark bookmark = table_.GetBookmark();
    int total = 0, written = 0;
    table_.DisableControls();
    try {
      if (Has(mtfIgnoreFilter) && saved.filtered) table_.SetFiltered(false);
      if (Has(mtfIgnoreRange) && saved.range) table_.CancelRange();
      if (Has(mtfIgnoreMasterDetail) && saved.master) table_.SetMasterSource(nullptr);
      // Counted after the restrictions are lifted, so that the percentages refer to the records
      // the loop will visit.
      total = table_.RecordCount();
      Progress(0);
      for (table_.First(); !table_.Eof(); table_.Next()) {
        for (size_t i = 0; i < written_.size(); ++i) {
          out_ += ValueToken(*written_[i]);
          if (i + 1 < written_.size()) out_ += settings_.fieldDelimiter;
        }
        EndRecordLine();
        // For 250 records this reports 40 and 80, and the call after the loop adds 100. The larger
        // of the two counts as divisor keeps the result at 100 or below if more records turn up
        // than were counted, and the 64-bit product does not overflow.
        if (++written % 100 == 0) Progress(static_cast<int>(int64_t{written} * 100 / std::max(written, total)));
      }
    } catch (...) {
      // An exception from the progress callback comes through here too, so the table gets its
      // filter, range and master back before the error goes on.
      Restore(saved, bookmark);
      throw;
    }
    Restore(saved, bookmark);
    if (written == 0 || written % 100 != 0) Progress(100);  // unless the last record reported it
  }

  void Progress(int percent) const {
    if (settings_.onProgress) settings_.onProgress(percent);
  }

  // Only what differs from the saved state is set again. The bookmark follows the restrictions,
  // since they decide which records can be reached, and the controls come last so that they do not
  // show the steps between.
  void Restore(const Restrictions& saved, const platform::TBookmark& bookmark) {
    if (table_.Filtered() != saved.filtered) table_.SetFiltered(saved.filtered);
    if (saved.range && !table_.Range()) table_.SetRange(*saved.range);
    if (table_.MasterSource() != saved.master) table_.SetMasterSource(saved.master);
    if (table_.BookmarkValid(bookmark)) table_.GotoBookmark(bookmark);
    table_.EnableControls();
  }

  TMemTable& table_;
  TMemTableSaveFlags flags_;
  const TMemTableStreamSettings& settings_;
  std::vector<TField*> written_;
  std::string out_;
};

}  // namespace

std::string SaveMemTable(TMemTable& table, TMemTableSaveFlags flags, const TMemTableStreamSettings& settings) {
  return Writer(table, flags, settings).Write();
}

void SaveMemTableToStream(TMemTable& table, TStream& stream, TMemTableSaveFlags flags,
                          const TMemTableStreamSettings& settings) {
  table.CheckActive();
  // The whole text is built before the stream is moved or written, so an error while saving leaves
  // the stream as it was.
  const std::string bytes = SaveMemTable(table, flags, settings);
  if (flags & mtfAppend) stream.Seek(0, platform::soEnd);
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void SaveMemTableToFile(TMemTable& table, const std::string& winPath, TMemTableSaveFlags flags,
                        const TMemTableStreamSettings& settings) {
  std::string bytes;
  if (!(flags & mtfAppend) || !platform::ReadWholeFile(winPath, bytes)) bytes.clear();
  // The file is replaced only after the text is complete; with mtfAppend the old content stands in
  // front of it, and the whole is written anew.
  bytes += SaveMemTable(table, flags, settings);
  if (!platform::ReplaceWholeFile(winPath, bytes)) platform::RaiseConvertError("Cannot create file \"%s\"", {winPath});
}

}  // namespace shell
