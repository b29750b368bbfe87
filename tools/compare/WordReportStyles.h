#pragma once
// ReportPen: the styles of the Word reports over the writers - Title, Heading, Key,
// Body, Red, Sub, Ref, Caption, the blank lines and the figure block - each a writer
// with its alignment, font, size, bold and colour. Texts are GBK.

#include <string>

#include "tools/compare/WordSelection.h"

namespace tools::compare {

class ReportPen {
 public:
  static constexpr int kLeft = 0, kCentred = 1, kRight = 2;
  static constexpr int kBlack = 0, kRed = 255;

  explicit ReportPen(WordSelection& selection) : selection_(selection) {}

  void Title(const std::string& text);
  void Heading(const std::string& text);  // also the Key style
  void Key(const std::string& text) { Heading(text); }
  void KeyRun(const std::string& text);
  void Body(const std::string& text, int alignment = kLeft);
  void BodyRun(const std::string& text);
  void Red(const std::string& text);
  void RedRun(const std::string& text);
  void Sub(const std::string& text);
  void Ref(const std::string& text);
  // An empty line in the font, aligned as given.
  void Blank(int alignment, const char* fontUtf8);
  void Caption(const std::string& text);
  // Body `text`, two centred blank lines for the figure, and its caption "图" + n.
  void Figure(int n, const std::string& text);

  WordSelection& Selection() { return selection_; }

 private:
  WordSelection& selection_;
};

}  // namespace tools::compare
