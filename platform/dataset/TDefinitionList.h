#pragma once
// What the field and index definition lists share: the dataset they belong to, the
// up-to-date flag, and the rule that a change made while the dataset rereads the
// definitions is no change of the program's.

#include <functional>

namespace platform {

class TDataSet;

class TDefinitionList {
 public:
  bool Updated() const { return updated_; }
  void SetUpdated(bool updated) { updated_ = updated; }

 protected:
  explicit TDefinitionList(TDataSet* dataSet) : dataSet_(dataSet) {}
  // Tells the dataset of a change, unless the dataset itself is rereading.
  void Changed();
  // Runs the dataset's reread of the definitions with change notices held back.
  void Reread(const std::function<void()>& reread);

  TDataSet* dataSet_;
  bool updated_ = false;

 private:
  bool rereading_ = false;
};

}  // namespace platform
