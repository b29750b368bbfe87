#pragma once
// WordSelection: a new Word document and its selection, as the report writers drive
// them, building the document that platform::WriteDocx writes.
//
// The writers always work at the document's end. Setting the selection's text types
// it at the insertion point in the typing format and selects what was typed; a line
// end (CR LF, CR or LF) in the text ends the paragraph, and the next one starts in
// the same paragraph format. The paragraph format and font settings apply to what is
// selected - the runs typed and the paragraph marks they ended; the alignment to the
// paragraphs they lie in, or to the insertion point's paragraph when nothing is
// selected - and every font setting also becomes the typing format, so it carries on
// to what is typed next. The move right collapses the selection to its end.
//
// Sizes are in points, colours Word's values (0 black, 255 red: blue, green and red
// bytes from high to low), alignments Word's (0 left, 1 centred, 2 right).

#include <cstddef>
#include <string>

#include "platform/documents/DocxWriter.h"

namespace tools::compare {

class WordTable;

class WordSelection {
 public:
  // A blank document: one empty paragraph holding the insertion point.
  WordSelection();

  platform::DocxDocument& Document() { return document_; }
  const platform::DocxDocument& Document() const { return document_; }

  void SetText(const std::string& gbk);
  void SetAlignment(int wordAlignment);
  void SetFontName(const std::string& gbk);
  void SetFontSize(int points);
  void SetBold(bool bold);
  void SetColor(int wordColor);
  // MoveRight by one character without extending: the selection collapses to its end.
  void MoveRight();
  // InsertBreak with the page-break type: the selection is replaced by a page break.
  void InsertPageBreak();

  // A new table of `rows` × `columns` empty cells at the insertion point, framed on
  // every edge; the insertion point stays in the paragraph behind it.
  WordTable AddTable(int rows, int columns);
  // Selects the empty range at the end of the table: the start of the paragraph
  // behind it.
  void SelectEndOf(const WordTable& table);

  // The font name of the whole document: the Latin font of every run (the
  // East-Asian fonts stay).
  void SetDocumentFontName(const std::string& latinFont);

  const platform::DocxRunFormat& TypingFormat() const { return typing_; }

 private:
  platform::DocxParagraph& ParagraphAt(size_t index);
  void Collapse();
  // Calls `change` on the format of every selected run and paragraph mark, and on
  // the typing format.
  template <typename Change>
  void ChangeFormat(Change change);

  platform::DocxDocument document_;
  platform::DocxRunFormat typing_;
  size_t paragraph_ = 0;  // the body index of the insertion point's paragraph
  // The selection runs from (selectedParagraph_, selectedRun_) to the insertion point.
  bool selected_ = false;
  size_t selectedParagraph_ = 0;
  size_t selectedRun_ = 0;
};

}  // namespace tools::compare
