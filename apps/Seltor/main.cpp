// Seltor: the update program that brings an installation of the 2014 release to the
// 2015 release with the programs it carries.

#include "updater/embedded/EmbeddedCarriedFiles.h"
#include "updater/forms/Tfrm_Main.h"

int main(int argc, char** argv) { return updater::RunSeltor(argc, argv, updater::EmbeddedCarriedFiles()); }
