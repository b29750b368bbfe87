#pragma once
// The entry form's state that the whole program shares: the direction of Enter and of
// the formulas, the captions built from it, whether the grid was changed since the
// form was shown, whether a layout is running, the result of the last check, the
// numbered view and the head rule that scrolling cuts from, and the three texts the
// queries by row and by column build for their heads.

#include <string>

#include "platform/text/Gbk.h"

namespace stats {

struct DatawheState {
  bool rowDirection = true;  // 行方式; False for 列方式
  std::string directionCaption = platform::Gbk("行方式");
  std::string modeCaption;
  bool gridModified = false;
  bool layoutBusy = false;
  bool lastCheckClean = false;
  bool numberedView = false;
  std::string headRule;
  // The query texts: unit stubs (by row); head block and number block (by column).
  std::string queryUnitStubs;
  std::string queryHeadBlock;
  std::string queryNumberBlock;
};

// The program's one state.
DatawheState& datawhe();

}  // namespace stats
