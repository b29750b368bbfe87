/*
 * Carries the scroll position and the selection of one view over to the others. The views' sync
 * flags keep this from echoing: a flag is off while its view is changed from here, and both
 * hand-over functions return at once for a source whose flag is off. On sheets 1 and 6 the years
 * keep matching counts in different columns, so SyncedSelection translates the cell first.
 */
#include "tools/compare/ComparisonSync.h"

namespace tools::compare {

namespace {

// "C7" or "$C$7" with that column letter and a row from `first` to `last`.
bool IsCellOf(const std::string& selection, char column, int first, int last) {
  const std::optional<CellBlock> block = ParseSelection(selection);
  // A range such as "C7:C9" is refused even when it lies within the rows.
  if (!block || selection.find(':') != std::string::npos) return false;
  const bool dollars = selection.starts_with('$');
  if (dollars != (selection.find('$', 1) != std::string::npos)) return false;  // "$C7", "C$7"
  // Columns count from 1, so 'G' is compared as 7.
  return block->firstColumn == column - 'A' + 1 && block->firstRow >= first && block->firstRow <= last;
}

std::string WithColumn(std::string selection, char from, char to) {
  if (const size_t at = selection.find(from); at != std::string::npos) selection[at] = to;
  return selection;
}

}  // namespace

std::optional<std::string> SyncedSelection(int sheet, ComparisonKind from, ComparisonKind to,
                                           const std::string& selection) {
  const char own = sheet == 1 ? 'G' : 'R';    // year A's closing count
  const char other = sheet == 1 ? 'C' : 'E';  // year B's opening count, and B-A
  const int first = 7, last = sheet == 1 ? 10 : 16;
  // The cells of the sentence in row 11 are the same in all books and pass unchanged.
  if (sheet == 1) {
    for (const char* line : {"A11", "B11", "C11", "$A$11", "$B$11", "$C$11"})
      if (selection == line) return selection;
  }
  // On sheet 1 "$G$8" in A becomes "$C$8" in the others, and the reverse below; between B and B-A
  // the cell stays.
  if (from == ComparisonKind::A && to != ComparisonKind::A && IsCellOf(selection, own, first, last))
    return WithColumn(selection, own, other);
  if (from != ComparisonKind::A && IsCellOf(selection, other, first, last))
    return to == ComparisonKind::A ? WithColumn(selection, other, own) : selection;
  return std::nullopt;
}

void HandOverTopLeft(ComparisonView& source, const std::vector<ComparisonView*>& views) {
  if (!source.sync) return;
  for (ComparisonView* view : views) {
    if (view == &source || view->book.NumSheets() < source.book.Sheet()) continue;
    const bool sync = view->sync;
    view->sync = false;
    view->book.SetTopLeft(source.book.TopRow(), source.book.LeftCol());
    // Puts back the earlier value, so a view that was not following stays that way.
    view->sync = sync;
  }
}

void HandOverSelection(ComparisonView& source, const std::vector<ComparisonView*>& views) {
  if (!source.sync) return;
  for (ComparisonView* view : views) view->sync = false;
  const int sheet = source.book.Sheet();
  const std::string selection = source.book.Selection();
  for (ComparisonView* view : views) {
    if (view == &source || view->book.NumSheets() < sheet) continue;
    view->book.SetSheet(sheet);
    if (sheet == 1 || sheet == 6) {
      // A cell without a counterpart leaves the view's selection and top row alone, though its
      // sheet has already changed.
      if (const auto synced = SyncedSelection(sheet, source.kind, view->kind, selection)) {
        view->book.SetTopRow(source.book.TopRow());
        view->book.SetSelection(*synced);
      }
    } else {
      view->book.SetSelection(selection);
    }
  }
  for (ComparisonView* view : views) view->sync = true;
}

}  // namespace tools::compare
