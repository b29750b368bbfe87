#pragma once
// TParsedFilterText: the last filter text a cursor parsed, kept with its tree, so that
// the same text, or one that differs from it only inside one constant ("ID=5" after
// "ID=4", "TEXTSEARCH('b' IN X) = TRUE" after the same with 'a'), is not parsed
// again: the kept tree takes the new constant and the caller gets a copy of it. A
// filter is set again and again with only its value changed (a dataset's filter text
// key after key, a search word after word).
//
// The copy is the tree a parse of the new text gives: the bytes before and after the
// constant are the same, so the scanner cuts the same tokens there, and the changed
// bytes stay one token of the same class: digits only for a 32-bit integer (its end is
// followed by the same byte as before, which ended an integer), no quote character for
// a quoted string (its closing quote is the one before). Any other text is parsed.

#include <string>
#include <string_view>
#include <vector>

#include "engine/base/EngineRelease.h"
#include "engine/expr/ExpressionTree.h"
#include "engine/expr/TExpressionOwner.h"
#include "engine/expr/TExpressionParser.h"

namespace korvel {

class TParsedFilterText {
 public:
  // A new tree of the filter text, the caller's to free; nullptr for a text without an
  // expression. A text that does not parse raises as TExpressionParser::ParseFilter.
  TExpToken* Parse(std::string_view text, TExpressionOwner* owner);
  // The same tree without the copy: the kept one, which stands for the text until the
  // next call; nullptr for a text without an expression.
  const TExpToken* Kept(std::string_view text, TExpressionOwner* owner);

 private:
  // Whether the kept tree now stands for `text`: the same text, or one constant changed.
  bool Answers(std::string_view text);
  bool TakeConstant(TConstantPlace& place, std::string_view text, size_t end);
  void Keep(std::string_view text, ExpressionHolder tree, std::vector<TConstantPlace> places);

  std::string text_;
  ExpressionHolder tree_;
  std::vector<TConstantPlace> places_;
  EngineRelease release_{};
};

}  // namespace korvel
