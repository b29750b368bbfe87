#pragma once
// The information clear: the information sets of the current subsystem (stan rows of
// fmode "2", virtual sets left out) as a list the user ticks, and emptying the ticked
// sets' tables. Ticking the basic information set clears every set of the subsystem and
// drops its cut tables instead. Nothing is undone; a set whose table cannot be emptied
// is named at the end instead of the message that all went well.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class TMemTable;
}

namespace shell {

class SetDataProgress;

class InfoPurge {
 public:
  // What the dialog does after 清除.
  enum class Outcome { StayOpen, Close };

  InfoPurge();
  ~InfoPurge();
  InfoPurge(const InfoPurge&) = delete;
  InfoPurge& operator=(const InfoPurge&) = delete;

  // Reads the sets of gDatConnection's stan in code order into the list, unticked. A
  // dictionary that cannot be read gives an empty list, silently.
  void OpenList();
  // The list: Selected (Boolean, "请选择"), FCODE ("表名"), FNAME ("汉字描述").
  platform::TMemTable& List() { return *list_; }

  // Ticks or unticks the list's current row.
  void ToggleCurrent();
  // Every row ticked, in list order ("全选", Ctrl+A).
  void SelectAll();
  // No row ticked ("全部解选").
  void UnselectAll();
  // The codes of the ticked sets, in the order they were ticked.
  const std::vector<std::string>& TickedCodes() const { return ticked_; }
  bool IsTicked(const std::string& code) const;

  // 清除: asks, then empties the ticked sets (or, with the basic set among them, all
  // sets and the cut tables) with the progress shown. `pump` lets the window repaint
  // before the long clear of all sets.
  Outcome Clear(SetDataProgress* progress, const std::function<void()>& pump = {});

 private:
  void SetTick(bool ticked);
  Outcome ClearEverything(SetDataProgress* progress, const std::function<void()>& pump);
  Outcome ClearTicked(SetDataProgress* progress);

  std::unique_ptr<platform::TMemTable> list_;
  std::vector<std::string> ticked_;
  std::map<std::string, std::string> names_;  // code -> name, for the final message
};

}  // namespace shell
