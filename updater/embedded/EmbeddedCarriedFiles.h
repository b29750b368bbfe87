#pragma once
// The files the update program carries, embedded in it when it is built (see this
// folder's CMakeLists.txt), in the order of the carried-file table.

#include <vector>

#include "updater/CarriedFiles.h"

namespace updater {

const std::vector<CarriedFile>& EmbeddedCarriedFiles();

}  // namespace updater
