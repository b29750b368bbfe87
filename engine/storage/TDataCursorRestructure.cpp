// Changing a table to a new definition. The cheapest way that does it is taken: a
// copy of every record into a new table when the record layout changes
// (TDataCursorRestructureCopy.cpp), a rebuild of the changed indexes in place when
// only indexes or full-text parameters change (TDataCursorRestructureRebuild.cpp),
// else a rewrite of descriptors and header properties (here).

#include <string>
#include <vector>

#include "engine/base/EngineErrors.h"
#include "engine/base/LocaleRoutines.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataFile.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TDataTable.h"
#include "engine/storage/TIndexFile.h"
#include "engine/storage/TRestructurePlan.h"
#include "platform/text/Gbk.h"

namespace korvel {

namespace {

// The words sorted, each once, under the language; compared without regard to case.
TLanguageStringList WordList(const std::vector<std::string>& words, uint16_t languageId, uint16_t sortId) {
  TLanguageStringList list;
  list.languageId = languageId;
  list.sortId = sortId;
  list.sorted = true;
  list.duplicates = TLanguageStringList::Duplicates::Ignore;
  for (const std::string& word : words) list.Add(word);
  return list;
}

bool SameStringLists(const TLanguageStringList& a, const TLanguageStringList& b, uint16_t languageId,
                     uint16_t sortId) {
  if (a.Count() != b.Count()) return false;
  for (int i = 0; i < a.Count(); ++i) {
    if (CompareTextLocale(languageId, sortId, a.Strings(i), true, b.Strings(i)) != 0) return false;
  }
  return true;
}

}  // namespace

void TDataCursor::RestructureTable(const TTableRestructureParams& given) {
  RequireClosed();
  RequireExclusive();
  RequireWritable();
  TRestructurePlan plan;
  plan.Params = given;
  ValidateTableDefinition(plan.Params.Definition, plan.Params.LastAutoInc);
  if (IsRemote()) return SendRestructure(plan.Params);
  Open();
  try {
    RestructureOpenTable(plan);
  } catch (...) {
    try {
      Close(1);
    } catch (...) {
    }
    throw;
  }
  Close(1);
}

void TDataCursor::RestructureOpenTable(TRestructurePlan& plan) {
  const TTableCreateParams& definition = plan.Params.Definition;
  plan.LastAutoInc = plan.Params.LastAutoInc == -1 ? GetLastAutoInc() : plan.Params.LastAutoInc;

  LoadTextIndexParams();
  const TLanguageStringList current =
      WordList([&] {
        std::vector<std::string> words;
        for (int i = 0; i < stopWords_.Count(); ++i) words.push_back(stopWords_.Strings(i));
        return words;
      }(), definition.LanguageId, definition.SortId);
  const TLanguageStringList wanted = definition.HasStopWords
                                         ? WordList(definition.StopWords, definition.LanguageId, definition.SortId)
                                         : current;
  for (int i = 0; i < wanted.Count(); ++i) plan.StopWords.push_back(wanted.Strings(i));
  plan.SpaceChars = definition.SpaceChars.any() ? definition.SpaceChars : spaceChars_;
  plan.IncludeChars = definition.IncludeChars.any() ? definition.IncludeChars : includeChars_;
  plan.TextParamsChanged = !SameStringLists(current, wanted, definition.LanguageId, definition.SortId) ||
                           plan.SpaceChars != spaceChars_ || plan.IncludeChars != includeChars_;

  TDataLossReporter losses(dataLostHook_, dataLostUserData_);
  plan.Way = ChooseRestructureWay(plan);
  switch (plan.Way) {
    case TRestructureWay::Copy: RestructureByCopy(plan, losses); break;
    case TRestructureWay::RebuildIndexes: RebuildIndexes(plan, losses); break;
    case TRestructureWay::Descriptors: RewriteDescriptors(plan); break;
  }
}

// The table's fields in their order, as the data file keeps them.
std::vector<TFieldDescriptor> TDataCursor::TableFieldDescs() const {
  std::vector<TFieldDescriptor> fields;
  for (int i = 1; i <= DataFile().FieldCount(); ++i) fields.push_back(DataFile().FieldDescByPosition(i));
  return fields;
}

TRestructureWay TDataCursor::ChooseRestructureWay(const TRestructurePlan& plan) {
  const TTableCreateParams& definition = plan.Params.Definition;
  const std::vector<TFieldDescriptor> fields = TableFieldDescs();
  bool copy = definition.Encrypted != DataFile().Encrypted() || definition.BlobBlockSize != GetBlobBlockSize() ||
              definition.LanguageId != LanguageId() || definition.SortId != SortId() ||
              definition.Fields.size() != fields.size();
  for (size_t i = 0; !copy && i < fields.size(); ++i) copy = FieldDescChanged(fields[i], definition.Fields[i]);
  if (copy) return TRestructureWay::Copy;

  const bool recordOrder = PrimaryIndexIsRecordOrder();
  bool rebuild = definition.SecondaryCount != GetSecondaryIndexCount() || plan.TextParamsChanged ||
                 (recordOrder && definition.Indexes[kPrimaryIndex].FieldCount > 0);
  for (int i = recordOrder ? 1 : 0; !rebuild && i <= definition.SecondaryCount; ++i) {
    rebuild = IndexNeedsRebuild(GetIndexDesc(i), definition.Indexes[static_cast<size_t>(i)], fields, definition.Fields);
  }
  rebuild = rebuild || TextIndexNeedsRebuild(definition, fields);
  return rebuild ? TRestructureWay::RebuildIndexes : TRestructureWay::Descriptors;
}

bool TDataCursor::TextIndexNeedsRebuild(const TTableCreateParams& definition,
                                        const std::vector<TFieldDescriptor>& fields) const {
  TIndexDescriptor wanted = definition.Indexes[kTextIndex];
  const TIndexDescriptor text = GetIndexDesc(kTextIndex);
  if (wanted.FieldCount == 0 && text.FieldCount == 0) return false;
  if (wanted.FieldCount != text.FieldCount) return true;
  wanted.KeyLength = text.KeyLength;
  wanted.Compression = text.Compression;
  return IndexNeedsRebuild(text, wanted, fields, definition.Fields);
}

// The attributes that move no data: field names, texts and required flags, index
// names and key field numbers, and the header's properties.
void TDataCursor::RewriteDescriptors(const TRestructurePlan& plan) {
  const TTableCreateParams& definition = plan.Params.Definition;
  for (size_t i = 0; i < definition.Fields.size(); ++i) {
    SetTableFieldDesc(static_cast<int>(i + 1), definition.Fields[i]);
  }
  for (int i = PrimaryIndexIsRecordOrder() ? 1 : 0; i <= definition.SecondaryCount; ++i) {
    RenameIndexFields(i, definition.Indexes[static_cast<size_t>(i)]);
  }
  SetHeaderProperties(definition.Encrypted ? definition.Password : std::string(), definition.Description, definition.UserMinor, definition.UserMajor,
                      plan.LastAutoInc);
  // Written whole now, so that the close has nothing left to write: a failure there
  // would come after the change.
  table_->FlushBuffers({.Trim = true, .DataHeader = true, .IndexHeader = true});
}

void TDataCursor::ReportRestructureProgress(int32_t slot, int32_t slots, int32_t& reported) {
  if (slots <= 0) return;
  const int32_t percent = static_cast<int32_t>(int64_t{slot} * 100 / slots);
  if (percent < reported + ProgressPercentStep()) return;
  if (restructureProgressHook_) restructureProgressHook_(restructureProgressUserData_, percent);
  reported = percent;
}

}  // namespace korvel
