#pragma once
// Shell links (.lnk files) in the documented Shell Link binary format, as the shell's
// link object saves them when a program sets only the target path and the working
// folder: the 76-byte header, a LinkInfo structure holding the target as its local
// base path (GBK, with a volume of a fixed drive) and the working folder as string
// data in the code page (no Unicode flag), then the terminal block. Nothing else is
// written: no item list, arguments, icon, description or hot key.

#include <string>
#include <string_view>

namespace platform {

// The bytes of a link to `targetPath` started in `workingFolder` (both Windows form,
// GBK).
std::string ShellLinkBytes(std::string_view targetPath, std::string_view workingFolder);

// Saves the link as `linkWinPath`, replacing an existing file; false (reason in errno)
// when it cannot be written, the old file then being untouched.
bool SaveShellLink(std::string_view linkWinPath, std::string_view targetPath, std::string_view workingFolder);

// The shell's notification that file associations changed. Nothing on Linux holds
// them for the programs, so there is nobody to tell.
inline void NotifyAssociationsChanged() {}

}  // namespace platform
