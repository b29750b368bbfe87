#include "tools/compare/WordSelection.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "tools/compare/WordTable.h"
#include "tools/compare/WordValues.h"

namespace tools::compare {

using platform::DocxParagraph;
using platform::DocxRunFormat;

namespace {

// A new table's width: the text width of an A4 page with Word's Chinese margins.
constexpr double kNewTableWidthPt = 415;

}  // namespace

WordSelection::WordSelection() { document_.body.emplace_back(DocxParagraph{}); }

DocxParagraph& WordSelection::ParagraphAt(size_t index) { return std::get<DocxParagraph>(document_.body[index]); }

void WordSelection::Collapse() { selected_ = false; }

void WordSelection::SetText(const std::string& gbk) {
  Collapse();  // the writers type at the insertion point only
  selected_ = true;
  selectedParagraph_ = paragraph_;
  selectedRun_ = ParagraphAt(paragraph_).runs.size();
  const std::vector<std::string> pieces = SplitAtLineEnds(gbk);
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (!pieces[i].empty()) ParagraphAt(paragraph_).runs.push_back({pieces[i], typing_, false});
    if (i + 1 == pieces.size()) break;
    // The line end: this paragraph's mark, and the next paragraph in the same format.
    DocxParagraph& ended = ParagraphAt(paragraph_);
    ended.markFormat = typing_;
    DocxParagraph next;
    next.alignment = ended.alignment;
    next.exactLineSpacingPt = ended.exactLineSpacingPt;
    next.markFormat = typing_;
    // Placed at the end and rotated into place: a middle insert here makes GCC warn
    // falsely of an uninitialised table while the blocks move.
    document_.body.emplace_back(std::move(next));
    std::rotate(document_.body.begin() + static_cast<std::ptrdiff_t>(paragraph_) + 1, document_.body.end() - 1,
                document_.body.end());
    ++paragraph_;
  }
}

template <typename Change>
void WordSelection::ChangeFormat(Change change) {
  change(typing_);
  if (!selected_) return;
  for (size_t p = selectedParagraph_; p <= paragraph_; ++p) {
    DocxParagraph& paragraph = ParagraphAt(p);
    for (size_t r = p == selectedParagraph_ ? selectedRun_ : 0; r < paragraph.runs.size(); ++r)
      change(*paragraph.runs[r].format);
    // The marks of the paragraphs the typed text ended.
    if (p < paragraph_) change(*paragraph.markFormat);
  }
}

void WordSelection::SetAlignment(int wordAlignment) {
  const platform::DocxAlignment alignment = AlignmentOf(wordAlignment);
  if (!selected_) {
    ParagraphAt(paragraph_).alignment = alignment;
    return;
  }
  // The paragraphs the selection lies in: the insertion point's one only when the
  // selection holds some of its text (a selection ending at a paragraph's start does
  // not reach into it).
  const bool reachesLast =
      selectedParagraph_ == paragraph_ || !ParagraphAt(paragraph_).runs.empty();
  const size_t last = reachesLast ? paragraph_ : paragraph_ - 1;
  for (size_t p = selectedParagraph_; p <= last; ++p) ParagraphAt(p).alignment = alignment;
}

void WordSelection::SetFontName(const std::string& gbk) {
  ChangeFormat([&](DocxRunFormat& format) { compare::SetFontName(format, gbk); });
}

void WordSelection::SetFontSize(int points) {
  ChangeFormat([&](DocxRunFormat& format) { format.halfPoints = points * 2; });
}

void WordSelection::SetBold(bool bold) {
  ChangeFormat([&](DocxRunFormat& format) { format.bold = bold; });
}

void WordSelection::SetColor(int wordColor) {
  ChangeFormat([&](DocxRunFormat& format) { format.color = RgbOf(wordColor); });
}

void WordSelection::MoveRight() { Collapse(); }

void WordSelection::InsertPageBreak() {
  if (selected_) {
    // What was typed goes: the paragraphs it made join the one it started in.
    DocxParagraph& start = ParagraphAt(selectedParagraph_);
    start.runs.resize(selectedRun_);
    const auto first = document_.body.begin() + static_cast<std::ptrdiff_t>(selectedParagraph_) + 1;
    document_.body.erase(first, first + static_cast<std::ptrdiff_t>(paragraph_ - selectedParagraph_));
    paragraph_ = selectedParagraph_;
    Collapse();
  }
  ParagraphAt(paragraph_).runs.push_back({"", typing_, true});
}

WordTable WordSelection::AddTable(int rows, int columns) {
  Collapse();
  if (!ParagraphAt(paragraph_).runs.empty()) {
    // The table goes behind the text before the insertion point.
    SetText("\r\n");
    Collapse();
  }
  const DocxParagraph& here = ParagraphAt(paragraph_);
  platform::DocxFormattedTable table;
  table.borders = platform::DocxBorders::All();
  table.columnWidthsPt.assign(static_cast<size_t>(columns), kNewTableWidthPt / columns);
  platform::DocxCell empty;
  DocxParagraph cellParagraph;
  cellParagraph.alignment = here.alignment;
  cellParagraph.markFormat = typing_;
  empty.paragraphs.push_back(cellParagraph);
  table.rows.assign(static_cast<size_t>(rows), std::vector<platform::DocxCell>(static_cast<size_t>(columns), empty));
  const size_t index = paragraph_;
  document_.body.insert(document_.body.begin() + static_cast<std::ptrdiff_t>(index), std::move(table));
  ++paragraph_;
  return WordTable(document_, index);
}

void WordSelection::SelectEndOf(const WordTable& table) {
  Collapse();
  paragraph_ = table.BodyIndex() + 1;
}

void WordSelection::SetDocumentFontName(const std::string& latinFont) {
  platform::SetLatinFontOfEveryRun(document_, latinFont);
}

}  // namespace tools::compare
