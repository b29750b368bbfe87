#pragma once
// MessageBoxFit: a message box that stays whole on the screen. A long path breaks
// where it must to stay inside the box (invisible break marks in runs without blanks).
// A very long message
// (a path of hundreds of characters, a list of files) would make the box taller than
// the screen with its buttons below the edge; its text is then cut to what the
// screen holds, ending in "……", and the whole text goes to the box's details, which
// scroll. A box with a short text is at least as wide as its title needs beside the
// window manager's icon and buttons, so the title is never cut.

#include <QString>

class QMessageBox;

namespace platform {

// Sets `text` as the box's text, cut as above for the screen the box will show on.
// Call after the title is set.
void SetFittedMessage(QMessageBox& box, const QString& text);

}  // namespace platform
