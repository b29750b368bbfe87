#pragma once
// The file steps of renumbering and deleting a subsystem, each under swap intents, so
// that a program stopped before the row of TOVU_SysName is written is settled at the
// next connection with file and row on the same number (shell/databases/SubsystemFileSwap.h).
// The caller writes the row in a transaction and calls RecordSubsystemRows for each
// file just before its commit; then it finishes the steps, or undoes them when the row
// was not written. Files in Windows form.

#include <string>

namespace shell {

// Moves the subsystem file `oldFile` to `newFile`, keeping it aside under the old name
// too. False, with nothing changed, when the new name exists, the old file is missing or
// held by another open, or an intent cannot be written.
bool BeginSubsystemMove(const std::string& oldFile, const std::string& newFile);
// The new name stays and the old one goes.
void FinishSubsystemMove(const std::string& oldFile, const std::string& newFile);
// The file back under its old name.
void UndoSubsystemMove(const std::string& oldFile, const std::string& newFile);

// Takes the subsystem file away, keeping it aside. False, with nothing changed, when it
// cannot be deleted (held by another open, read-only) or an intent cannot be written.
bool BeginSubsystemRemoval(const std::string& file);
// The file aside deleted.
void FinishSubsystemRemoval(const std::string& file);
// The file back.
void UndoSubsystemRemoval(const std::string& file);

// Records in the file's intent the digest of the rows that name `number` as
// gSysConnection reads them now, just before they commit; throws EDatabaseError when
// it cannot (the rows must then not commit).
void RecordSubsystemRows(const std::string& file, const std::string& number);

}  // namespace shell
