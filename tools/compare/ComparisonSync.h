#pragma once
// How the three comparison books follow each other: a scroll hands the first visible
// row and column to the others, a selection hands the sheet and selection over. Sheets
// 1 and 6 keep the year's closing count of A in another column than the opening count
// of B and B-A (G against C on sheet 1, R against E on sheet 6), so a selection there
// moves between those columns and anything else on those sheets only changes the
// others' sheet. Each view's synchronisation flag, while off, keeps its own changes
// from being handed on, so a hand-over is never echoed back.

#include <optional>
#include <string>
#include <vector>

#include "tools/compare/F1Workbook.h"

namespace tools::compare {

enum class ComparisonKind { A, B, Difference };

struct ComparisonView {
  F1Workbook book;
  ComparisonKind kind = ComparisonKind::A;
  bool sync = true;
};

// The selection that `selection` on sheet 1 or 6 of a `from` view gives a `to` view;
// nothing when it gives none.
std::optional<std::string> SyncedSelection(int sheet, ComparisonKind from, ComparisonKind to,
                                           const std::string& selection);

// TopLeftChanged of `source`: the others with enough sheets take its first visible
// cell (on their own current sheet).
void HandOverTopLeft(ComparisonView& source, const std::vector<ComparisonView*>& views);
// SelChange of `source`: the others with enough sheets follow its sheet and selection.
void HandOverSelection(ComparisonView& source, const std::vector<ComparisonView*>& views);

}  // namespace tools::compare
