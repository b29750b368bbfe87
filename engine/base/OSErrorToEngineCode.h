#pragma once
// The engine code of an operating-system error. The OS errors are errno values; the
// engine keeps its own OS-error codes 11010..11047, so callers and messages see the
// same codes whatever system the engine runs on.

#include <cstdint>

namespace korvel {

// ENOENT, ENOTDIR -> 11010; EMFILE, ENFILE -> 11012; EACCES, EPERM, EROFS, EISDIR and
// the sharing error (EBUSY, ETXTBSY) -> 11013; EBADF -> 11014; ENOMEM -> 11016;
// ENODEV, ENXIO -> 11023; EXDEV -> 11025; every other value -> 11047.
uint16_t OSErrorToEngineCode(int osError);

}  // namespace korvel
