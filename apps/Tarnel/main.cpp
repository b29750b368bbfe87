// Tarnel: the cover and register tool in register mode.

#include "platform/Gbk.h"
#include "tools/cover_register/forms/RunCoverRegisterTool.h"

int main(int argc, char** argv) {
  return tools::RunToolProgram(argc, argv, {platform::Gbk("登记表管理"), 97, "Tarnel", "1.0.1.1"});
}
