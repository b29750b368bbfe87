// Tarnel: the cover and register tool in register mode.

#include "tools/cover_register/forms/RunCoverRegisterTool.h"

int main(int argc, char** argv) { return tools::RunToolProgram(argc, argv, tools::TarnelBuild()); }
