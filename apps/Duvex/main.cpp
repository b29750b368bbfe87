// Duvex: the report-set comparison tool.

#include "tools/compare/forms/RunDuvex.h"

int main(int argc, char** argv) { return tools::compare::RunDuvex(argc, argv); }
