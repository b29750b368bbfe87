#pragma once
// Starting other programs of the suite and opening documents, as a program's menu
// commands do: the program is started from a file of the installation folder with
// its arguments, and a document opens with the desktop's program for it (xdg-open).
// Neither waits for what it started; its end is reaped so it leaves no zombie.

#include <functional>
#include <string>
#include <vector>

namespace platform {

// Programs of the suite carry each other by their Windows file names ("Brelon.dll",
// "WinZUR.exe"); the installation folder holds them under plain names. The installed
// name of such a file name (compared without regard to ASCII case), or the name
// unchanged when it is none of the suite's programs.
std::string InstalledProgramName(const std::string& windowsFileName);

// `winPath` with its file name replaced by the installed name (see above).
std::string InstalledProgramPath(const std::string& winPath);

// Starts the program at `winPath` (its file name resolved to the installed name) with
// `arguments` (GBK); false when it could not be started (a missing file, no right to
// run it).
bool StartProgram(const std::string& winPath, const std::vector<std::string>& arguments);

// Opens the document at `winPath` with the desktop's program for it; false when the
// opener could not be started.
bool OpenDocument(const std::string& winPath);

// What OpenDocument does with a document: the desktop's opener unless another is set.
// Tests set one that records the documents instead of showing them; an empty one
// restores the desktop's. Returns the one it replaces.
using DocumentOpener = std::function<bool(const std::string& winPath)>;
DocumentOpener SetDocumentOpener(DocumentOpener opener);

// The desktop's media types of .xlsx workbooks, .docx documents and .chm help files.
inline constexpr const char* kXlsxMediaType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
inline constexpr const char* kDocxMediaType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
inline constexpr const char* kHelpMediaType = "application/vnd.ms-htmlhelp";

// Whether the desktop has a program registered for documents of `mediaType`
// (xdg-mime), so that OpenDocument shows them.
bool HasDocumentProgram(const std::string& mediaType);

// What HasDocumentProgram asks: the desktop unless another is set (tests); an empty
// one restores the desktop's. Returns the one it replaces.
using DocumentProgramCheck = std::function<bool(const std::string& mediaType)>;
DocumentProgramCheck SetDocumentProgramCheck(DocumentProgramCheck check);

}  // namespace platform
