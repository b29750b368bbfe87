#pragma once
// What a restructure decided before it changes anything: the checked new definition,
// the full-text parameters the table keeps or takes, the identifier it continues
// from, and which of the three ways it goes; and the reporter of its data losses.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/EngineCharClasses.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TTableRestructureParams.h"

namespace korvel {

enum class TRestructureWay { Copy, RebuildIndexes, Descriptors };

struct TRestructurePlan {
  TTableRestructureParams Params;
  std::vector<std::string> StopWords;
  CharSet256 SpaceChars;
  CharSet256 IncludeChars;
  // The stop words or a character set differ from the table's.
  bool TextParamsChanged = false;
  int32_t LastAutoInc = 0;
  TRestructureWay Way = TRestructureWay::Descriptors;
};

// A field of the table as a copy carries it over: its descriptor, and the new field's
// position (from 1; 0 when it is dropped) and descriptor. A copy looks each up once.
struct TCopiedField {
  TFieldDescriptor Old;
  int Position = 0;
  TFieldDescriptor New;
  // How a value that is not null goes over: through the value conversion; as its
  // bytes, where the old and the new field store the same value the same way (the
  // conversion and the field writer would leave them as they are); as a text stored as
  // it comes into a text field as long or longer, when nothing is to be trimmed or cut.
  enum class TWay { Converted, Bytes, Text };
  TWay Way = TWay::Converted;
};

// Hands the losses of a restructure to the cursor's data-lost hook. Without a hook
// nothing is lost silently: only a field dropped on purpose goes on, every other loss
// ends the restructure with the record's error.
class TDataLossReporter {
 public:
  TDataLossReporter(const TDataCursor::TDataLostHook& hook, void* userData) : hook_(hook), userData_(userData) {}

  bool HasHook() const { return static_cast<bool>(hook_); }

  // Whether the restructure goes on after this loss.
  bool Report(int32_t cause, std::string_view context) {
    if (!hook_) return cause == kLossFieldDropped;
    if (!stopAsking_) hook_(userData_, cause, context, continue_, stopAsking_);
    return continue_;
  }

 private:
  const TDataCursor::TDataLostHook& hook_;
  void* userData_;
  bool continue_ = true;
  bool stopAsking_ = false;
};

}  // namespace korvel
