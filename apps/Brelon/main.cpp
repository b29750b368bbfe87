// Brelon: the cover and register tool in cover mode.

#include "platform/Gbk.h"
#include "tools/cover_register/forms/RunCoverRegisterTool.h"

int main(int argc, char** argv) {
  return tools::RunToolProgram(argc, argv, {platform::Gbk("封面管理"), 93, "", "1.0.4.1"});
}
