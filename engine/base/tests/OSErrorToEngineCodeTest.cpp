/*
 * Feeds errno values and the platform's own sharing violation code through the mapping, which is
 * many to one: ENOENT and ENOTDIR both give KORVEL_OSENOENT. Codes without a counterpart give
 * KORVEL_OSUNKNOWN, and so does 0, so the result alone cannot tell "no error" from an unmapped
 * one.
 */
#include "engine/base/OSErrorToEngineCode.h"

#include <cerrno>

#include <gtest/gtest.h>

#include "engine/base/EngineErrors.h"
#include "platform/files/WinFile.h"

using namespace korvel;

TEST(OSErrorToEngineCode, MapsSystemErrorsToTheEngineCodes) {
  struct Case {
    int osError;
    uint16_t code;
  } cases[] = {
      {ENOENT, KORVEL_OSENOENT},
      {ENOTDIR, KORVEL_OSENOENT},
      {EMFILE, KORVEL_OSEMFILE},
      {ENFILE, KORVEL_OSEMFILE},
      {EACCES, KORVEL_OSEACCES},
      {EPERM, KORVEL_OSEACCES},
      {platform::kWinSharingViolation, KORVEL_OSEACCES},
      {EISDIR, KORVEL_OSEACCES},
      {EBADF, KORVEL_OSEBADF},
      {ENOMEM, KORVEL_OSENOMEM},
      {ENODEV, KORVEL_OSENODEV},
      {EXDEV, KORVEL_OSENOTSAM},
      {EEXIST, KORVEL_OSUNKNOWN},  // a move onto an existing file
      {EAGAIN, KORVEL_OSUNKNOWN},  // a lock conflict
      {0, KORVEL_OSUNKNOWN},
      {99999, KORVEL_OSUNKNOWN},
  };
  for (const Case& c : cases) EXPECT_EQ(OSErrorToEngineCode(c.osError), c.code) << c.osError;
}
