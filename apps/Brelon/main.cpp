// Brelon: the cover and register tool in cover mode.

#include "tools/cover_register/forms/RunCoverRegisterTool.h"

int main(int argc, char** argv) {
  return tools::cover_register::RunToolProgram(argc, argv, tools::cover_register::BrelonBuild());
}
