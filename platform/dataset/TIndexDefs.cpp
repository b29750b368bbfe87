/*
 * Holds a dataset's index definitions as an owned list and finds them by name or by key fields.
 * Changes made through Add, Clear, Assign and Move end in Changed; Update instead runs the
 * dataset's UpdateIndexDefs inside Reread. A search by fields updates the list first, a search by
 * name takes it as it stands.
 */
#include "platform/dataset/TIndexDefs.h"

#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/TDataSet.h"
#include "platform/text/Gbk.h"

namespace platform {

TIndexDef& TIndexDefs::Add(std::string name, std::string fields, TIndexOptions options) {
  auto def = std::make_unique<TIndexDef>();
  def->Name = std::move(name);
  def->Fields = std::move(fields);
  def->Options = options;
  // Held by pointer, so the returned reference stays good when the vector grows.
  items_.push_back(std::move(def));
  Changed();
  return *items_.back();
}

void TIndexDefs::Clear() {
  items_.clear();
  Changed();
}

void TIndexDefs::Assign(const TIndexDefs& source) {
  // Assigning a list to itself would empty it before the copying starts.
  if (&source == this) return;
  items_.clear();
  for (const auto& def : source.items_) items_.push_back(std::make_unique<TIndexDef>(*def));
  Changed();
}

void TIndexDefs::Move(int from, int to) {
  auto item = std::move(items_.at(from));
  items_.erase(items_.begin() + from);
  // `to` counts positions after the removal: in A, B, C, moving 0 to 2 gives B, C, A.
  items_.insert(items_.begin() + to, std::move(item));
  Changed();
}

int TIndexDefs::IndexOf(std::string_view name) const {
  for (int i = 0; i < Count(); ++i)
    if (GbkSameTextIgnoreAsciiCase(items_[i]->Name, name)) return i;
  return -1;
}

const TIndexDef* TIndexDefs::FindIndex(std::string_view name) const {
  const int i = IndexOf(name);
  return i < 0 ? nullptr : items_[i].get();
}

const TIndexDef& TIndexDefs::Find(std::string_view name) const {
  if (const TIndexDef* def = FindIndex(name)) return *def;
  DatabaseErrorFmt(dbtext::kIndexNotFound, {name}, dataSet_);
}

const TIndexDef* TIndexDefs::GetIndexForFields(std::string_view fields, bool caseInsensitive) {
  return FindIndexForFields(fields, [caseInsensitive](const TIndexDef& def) {
    if (def.Options & (ixDescending | ixExpression)) return false;
    return !caseInsensitive || (def.Options & ixCaseInsensitive);
  });
}

const TIndexDef* TIndexDefs::FindIndexForFields(std::string_view fields,
                                                const std::function<bool(const TIndexDef&)>& eligible) {
  Update();
  for (const auto& def : items_)
    if (eligible(*def) && GbkSameTextIgnoreAsciiCase(def->Fields, fields)) return def.get();
  for (const auto& def : items_) {
    // A longer field list guarantees a character at fields.size() for the ';' test below: "Name"
    // finds "Name;City" but not "Names".
    if (def->Fields.size() <= fields.size() || !eligible(*def)) continue;
    if (GbkSameTextIgnoreAsciiCase(std::string_view(def->Fields).substr(0, fields.size()), fields) &&
        def->Fields[fields.size()] == ';')
      return def.get();
  }
  return nullptr;
}

void TIndexDefs::Update() {
  if (!dataSet_) return;
  Reread([this] { dataSet_->UpdateIndexDefs(); });
}

}  // namespace platform
