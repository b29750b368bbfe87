#pragma once
// The entry grid's own exports (its pop-up menu): its cells as they stand, as the one
// sheet of a workbook or as the one table of a document, each column as wide as on
// the screen.

#include <string>
#include <vector>

#include "platform/documents/DocxWriter.h"
#include "platform/documents/Workbook.h"
#include "stats/TextGrid.h"

namespace stats {

// The cells as sheet `name`: figures as numbers, other texts as they are.
platform::Sheet GridSheet(const TextGrid& cells, const std::vector<int>& columnPixels, const std::string& name);
platform::DocxTable GridDocument(const TextGrid& cells, const std::vector<int>& columnPixels);

}  // namespace stats
