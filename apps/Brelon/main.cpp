// Brelon: the cover and register tool in cover mode.

#include "tools/cover_register/forms/RunCoverRegisterTool.h"

int main(int argc, char** argv) { return tools::RunToolProgram(argc, argv, tools::BrelonBuild()); }
