#pragma once
// Field definitions: what a dataset's cursor offers (name, number, type, size,
// precision, required). A dataset reads them when it opens (or when asked while
// closed) and makes its default fields from them. The up-to-date flag says whether the
// list still matches the cursor; `Update` rereads it through the dataset.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dataset/TDefinitionList.h"
#include "platform/dataset/TFieldType.h"

namespace platform {

class TDataSet;
class TField;
class TComponent;

class TFieldDef {
 public:
  std::string Name;
  int FieldNo = 0;
  TFieldType DataType = ftUnknown;
  int Size = 0;
  int Precision = 0;
  bool Required = false;
  bool InternalCalcField = false;

  // A field of the kind this definition's type maps to, owned by `owner`, not yet in a
  // dataset.
  TField* CreateField(TComponent* owner) const;
};

class TFieldDefs : public TDefinitionList {
 public:
  explicit TFieldDefs(TDataSet* dataSet) : TDefinitionList(dataSet) {}

  int Count() const { return static_cast<int>(items_.size()); }
  const TFieldDef& operator[](int index) const { return *items_.at(index); }
  TFieldDef& operator[](int index) { return *items_.at(index); }

  // Adds a definition numbered after the last one. A program's change tells the dataset
  // (DefChanged); rereading the definitions in Update does not.
  TFieldDef& Add(std::string name, TFieldType type, int size = 0, bool required = false);
  TFieldDef& AddFieldDef();
  void Clear();

  // By name, ignoring ASCII case; -1 / nullptr when absent.
  int IndexOf(std::string_view name) const;
  const TFieldDef* FindDef(std::string_view name) const;
  // As FindDef, but an absent name raises "Field '%s' not found".
  const TFieldDef& Find(std::string_view name) const;

  // Rereads the definitions through the dataset unless they are up to date.
  void Update();

 private:
  std::vector<std::unique_ptr<TFieldDef>> items_;
};

}  // namespace platform
