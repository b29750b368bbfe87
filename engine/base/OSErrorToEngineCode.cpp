/*
 * Folds errno values into the engine's few OS-error codes with one stateless switch, so the result
 * no longer tells which errno it came from.
 */
#include "engine/base/OSErrorToEngineCode.h"

#include <cerrno>

#include "engine/base/EngineErrors.h"

namespace korvel {

uint16_t OSErrorToEngineCode(int osError) {
  switch (osError) {
    case ENOENT:
    case ENOTDIR:
      return KORVEL_OSENOENT;
    case EMFILE:
    case ENFILE:
      return KORVEL_OSEMFILE;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EBUSY:
    case ETXTBSY:
      return KORVEL_OSEACCES;
    case EBADF:
      return KORVEL_OSEBADF;
    case ENOMEM:
      return KORVEL_OSENOMEM;
    case ENODEV:
    case ENXIO:
      return KORVEL_OSENODEV;
    case EXDEV:
      return KORVEL_OSENOTSAM;
    // Zero lands here too, so rule out success before calling.
    default:
      return KORVEL_OSUNKNOWN;
  }
}

}  // namespace korvel
