/*
 * Keeps a dataset's field definitions and makes field objects from them. Update has the dataset
 * fill the list through InitFieldDefs, with change notices held back; a change made outside a
 * reread is reported through Changed. CreateField turns a definition into a field, choosing the
 * class by type and copying the name, the required flag and, where it applies, the size.
 */
#include "platform/dataset/TFieldDefs.h"

#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/FieldKinds.h"
#include "platform/dataset/TDataSet.h"
#include "platform/text/Gbk.h"

namespace platform {

// Classes that serve several types are given the type; the others are made without one. A type
// with no field class gives null, which CreateField turns into an error.
TField* CreateFieldOfType(TComponent* owner, TFieldType type) {
  switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString: return new TStringField(owner, type);
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc: return new TIntegerField(owner, type);
    case ftLargeint: return new TLargeintField(owner);
    case ftFloat: return new TFloatField(owner);
    case ftCurrency: return new TCurrencyField(owner);
    case ftBCD: return new TBCDField(owner);
    case ftBoolean: return new TBooleanField(owner);
    case ftDate: return new TDateField(owner);
    case ftTime: return new TTimeField(owner);
    case ftDateTime: return new TDateTimeField(owner);
    case ftBytes: return new TBytesField(owner);
    case ftVarBytes: return new TVarBytesField(owner);
    case ftMemo:
    case ftFmtMemo: return new TMemoField(owner, type);
    case ftGraphic: return new TGraphicField(owner);
    case ftBlob:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary: return new TBlobField(owner, type);
    case ftADT:
    case ftArray:
    case ftReference:
    case ftDataSet: return new TObjectField(owner, type);
    default: return nullptr;
  }
}

TField* TFieldDef::CreateField(TComponent* owner) const {
  TField* field = CreateFieldOfType(owner, DataType);
  if (!field) DatabaseErrorFmt(dbtext::kFieldTypeMismatch, {Name, "", FieldTypeName(DataType)});
  field->SetFieldName(Name);
  // Only these types take a size from the definition; for the others the field keeps its own,
  // whatever Size says.
  if (DataType == ftString || DataType == ftFixedChar || DataType == ftWideString || DataType == ftBytes ||
      DataType == ftVarBytes || DataType == ftBCD || IsBlobFieldType(DataType))
    field->SetSize(Size);
  field->SetRequired(Required);
  if (InternalCalcField) field->SetFieldKind(fkInternalCalc);
  return field;
}

TFieldDef& TFieldDefs::AddFieldDef() {
  items_.push_back(std::make_unique<TFieldDef>());
  // Count() already includes the new entry, so numbering starts at 1: the third definition gets
  // FieldNo 3.
  items_.back()->FieldNo = Count();
  Changed();
  // The reference stays valid while more definitions are added, since the list holds pointers;
  // Clear ends it.
  return *items_.back();
}

TFieldDef& TFieldDefs::Add(std::string name, TFieldType type, int size, bool required) {
  TFieldDef& def = AddFieldDef();
  def.Name = std::move(name);
  def.DataType = type;
  def.Size = size;
  def.Required = required;
  return def;
}

void TFieldDefs::Clear() {
  items_.clear();
  Changed();
}

int TFieldDefs::IndexOf(std::string_view name) const {
  for (int i = 0; i < Count(); ++i)
    if (GbkSameTextIgnoreAsciiCase(items_[i]->Name, name)) return i;
  return -1;
}

const TFieldDef* TFieldDefs::FindDef(std::string_view name) const {
  const int i = IndexOf(name);
  return i < 0 ? nullptr : items_[i].get();
}

const TFieldDef& TFieldDefs::Find(std::string_view name) const {
  if (const TFieldDef* def = FindDef(name)) return *def;
  DatabaseErrorFmt(dbtext::kFieldNotFound, {name}, dataSet_);
}

void TFieldDefs::Update() {
  if (updated_ || !dataSet_) return;
  Reread([this] { dataSet_->InitFieldDefs(); });
  // Set only after the reread succeeds, so one that throws is tried again at the next Update.
  updated_ = true;
}

}  // namespace platform
