#pragma once
// Printing a text document on the program-wide printer, page by page at the width of
// the printable page, as a rich-text editor prints its contents.

#include <QTextDocument>

#include <string>

#include "platform/dialogs/DialogService.h"

namespace stats {

// Prints `document` (pages `choice.fromPage` to `toPage` when the choice names pages)
// with the print title `title` (GBK). False when the printer could not be opened.
bool PrintTextDocument(const QTextDocument& document, const std::string& title, const platform::PrintChoice& choice);

}  // namespace stats
