#pragma once
// The engine's file layer asks the one failing-file seam of the platform
// (platform/files/FileFaultSeam.h): TAbstractFile before each read, write, create, rename
// and delete, the table journal before its own writes and reads.

#include "platform/files/FileFaultSeam.h"

namespace korvel {

using platform::ArmFileFaults;
using platform::DisarmFileFaults;
using platform::FileFaultError;
using platform::FileFaultHappened;
using platform::FileFaultsArmed;
using platform::FileStep;
using platform::FileStepsCounted;
using platform::kEveryFileStep;
using platform::TFileFaultAction;
using platform::TFileFaultPlan;
using platform::TFileFaultScope;
using platform::TFileStep;
using platform::TFileStepOutcome;

}  // namespace korvel
