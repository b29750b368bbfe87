#pragma once
// Index definitions: name, ';'-separated key field names and options of each index
// the dataset's table holds. `Update` rereads them through the dataset (a table
// overrides UpdateIndexDefs); the up-to-date flag says whether they still match.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dataset/TDefinitionList.h"

namespace platform {

class TDataSet;

enum TIndexOption : unsigned {
  ixPrimary = 1, ixUnique = 2, ixDescending = 4, ixCaseInsensitive = 8, ixExpression = 16
};
using TIndexOptions = unsigned;

class TIndexDef {
 public:
  std::string Name;
  std::string Fields;
  TIndexOptions Options = 0;
};

class TIndexDefs : public TDefinitionList {
 public:
  explicit TIndexDefs(TDataSet* dataSet) : TDefinitionList(dataSet) {}

  int Count() const { return static_cast<int>(items_.size()); }
  const TIndexDef& operator[](int index) const { return *items_.at(index); }
  TIndexDef& operator[](int index) { return *items_.at(index); }

  // A program's change tells the dataset (DefChanged); rereading in Update does not.
  TIndexDef& Add(std::string name, std::string fields, TIndexOptions options);
  void Clear();
  void Assign(const TIndexDefs& source);
  // Moves the definition at `from` to position `to`, the others keeping their order.
  void Move(int from, int to);

  // By name, ignoring ASCII case; -1 / nullptr when absent; Find raises
  // "Index '%s' not found".
  int IndexOf(std::string_view name) const;
  const TIndexDef* FindIndex(std::string_view name) const;
  const TIndexDef& Find(std::string_view name) const;

  // The index whose key fields are `fields`: updated first; definitions with
  // ixDescending or ixExpression are skipped, and so, when `caseInsensitive`, are
  // those without ixCaseInsensitive. First an exact field list (ignoring case), then
  // one that starts with `fields` followed by ';'. nullptr when none.
  const TIndexDef* GetIndexForFields(std::string_view fields, bool caseInsensitive);
  // The same two passes over the definitions `eligible` accepts (updated first).
  const TIndexDef* FindIndexForFields(std::string_view fields, const std::function<bool(const TIndexDef&)>& eligible);

  void Update();

 private:
  std::vector<std::unique_ptr<TIndexDef>> items_;
};

}  // namespace platform
