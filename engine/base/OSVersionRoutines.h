#pragma once
// The operating system's version as the engine reads it: the kernel's major and
// minor release numbers joined by "." and read as a fixed-point currency value
// (ten-thousandths), so 6.1 reads as 61000 and 4.10 as 41000.

#include <cstdint>

namespace korvel {

int64_t OSVersionNumber();

// The platform id: always the NT family's 2 here, never the 1 of the old consumer
// Windows family for which string mapping once needed a separate buffer.
uint32_t OSPlatformId();

}  // namespace korvel
