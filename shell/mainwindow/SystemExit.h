#pragma once
// The exit command of the information-management program with its backup reminder. The
// reminder works from the values that the global-variant object read from Tovu.ini at
// start (BACKUPHINT "Month" or "Week" and the date of the last reminder); each answer
// writes a new date and hint into Tovu.ini, not into memory, so a second exit of the
// same run reminds again on the same grounds. Then the user confirms the exit.

#include <functional>

namespace shell {

class CGlobalVariant;

// Asks the questions through the dialog service and writes Tovu.ini in the program
// folder. `now` is the current date and time (days since 1899-12-30); `backup` runs the
// backup dialog. True when the program is to end; false when it stays open (the user
// chose the backup, or declined the exit). A Tovu.ini that cannot be written throws.
bool RunSystemExit(const CGlobalVariant& globals, double now, const std::function<void()>& backup);

// Whole days between two date-times, whichever is later.
int WholeDaysBetween(double now, double then);

}  // namespace shell
