// Tarnel: the cover and register tool in register mode.

#include "tools/cover_register/forms/RunCoverRegisterTool.h"

int main(int argc, char** argv) {
  return tools::cover_register::RunToolProgram(argc, argv, tools::cover_register::TarnelBuild());
}
