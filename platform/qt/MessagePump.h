#pragma once
// MessagePump: lets pending window messages run at most every 50 ms, so that a long
// job's window repaints and sees its cancel button without spending the job's time on
// it.

#include "platform/qt/PaceGate.h"

namespace platform {

class MessagePump {
 public:
  void Run();

 private:
  PaceGate gate_;
};

}  // namespace platform
