#include "engine/expr/ParsedFilterText.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <utility>

#include "engine/base/EngineCharClasses.h"
#include "engine/expr/ExpTokenBuilders.h"
#include "platform/text/NumberText.h"

namespace korvel {
namespace {

// Every node of the tree (operands and arguments).
std::unordered_set<const TExpToken*> NodesOf(const TExpToken* tree) {
  std::unordered_set<const TExpToken*> nodes;
  std::vector<const TExpToken*> pending{tree};
  while (!pending.empty()) {
    const TExpToken* node = pending.back();
    pending.pop_back();
    if (node == nullptr || !nodes.insert(node).second) continue;
    pending.push_back(node->Child);
    pending.push_back(node->Right);
    pending.insert(pending.end(), node->Arguments.begin(), node->Arguments.end());
  }
  return nodes;
}

}  // namespace

TExpToken* TParsedFilterText::Parse(std::string_view text, TExpressionOwner* owner) {
  return CloneExpression(Kept(text, owner));
}

const TExpToken* TParsedFilterText::Kept(std::string_view text, TExpressionOwner* owner) {
  // The parser reads the text up to its first zero byte.
  text = text.substr(0, text.find('\0'));
  if (Answers(text)) return tree_.get();
  std::vector<TConstantPlace> places;
  TExpressionParser parser(owner);
  parser.NoteConstantPlaces(&places);
  ExpressionHolder tree(parser.ParseFilter(text));
  if (!tree) {
    tree_.reset();
    return nullptr;
  }
  Keep(text, std::move(tree), std::move(places));
  return tree_.get();
}

void TParsedFilterText::Keep(std::string_view text, ExpressionHolder tree, std::vector<TConstantPlace> places) {
  // A constant the grammar did not leave in the tree as it was made is no place to
  // change: such a tree answers its own text only.
  const std::unordered_set<const TExpToken*> nodes = NodesOf(tree.get());
  const bool placesHeld =
      std::all_of(places.begin(), places.end(), [&nodes](const TConstantPlace& p) { return nodes.count(p.Node) > 0; });
  if (!placesHeld) places.clear();
  text_.assign(text);
  tree_ = std::move(tree);
  places_ = std::move(places);
  release_ = CurrentRelease();
}

// The bytes in which the texts differ, [prefix, end of the kept text less the common
// suffix), must lie within one constant's token (within its quotes for a string).
bool TParsedFilterText::Answers(std::string_view text) {
  if (!tree_ || release_ != CurrentRelease()) return false;
  if (text == text_) return true;
  const std::string_view kept = text_;
  const size_t shorter = std::min(kept.size(), text.size());
  size_t prefix = 0;
  while (prefix < shorter && kept[prefix] == text[prefix]) ++prefix;
  size_t suffix = 0;
  while (suffix < shorter - prefix && kept[kept.size() - 1 - suffix] == text[text.size() - 1 - suffix]) ++suffix;
  const size_t changedEnd = kept.size() - suffix;
  const int64_t shift = static_cast<int64_t>(text.size()) - static_cast<int64_t>(kept.size());
  for (size_t i = 0; i < places_.size(); ++i) {
    TConstantPlace& place = places_[i];
    const size_t inner = place.Quoted ? 1 : 0;
    if (prefix < place.Start + inner || changedEnd > place.End - inner) continue;
    const size_t end = static_cast<size_t>(static_cast<int64_t>(place.End) + shift);
    if (!TakeConstant(place, text, end)) return false;
    place.End = end;
    for (size_t j = i + 1; j < places_.size(); ++j) {
      places_[j].Start = static_cast<size_t>(static_cast<int64_t>(places_[j].Start) + shift);
      places_[j].End = static_cast<size_t>(static_cast<int64_t>(places_[j].End) + shift);
    }
    text_.assign(text);
    return true;
  }
  return false;
}

// The constant's node as the parser makes it of the token text[place.Start, end); false,
// the node unchanged, when the token would be another or no constant.
bool TParsedFilterText::TakeConstant(TConstantPlace& place, std::string_view text, size_t end) {
  TExpToken& node = *place.Node;
  if (place.Quoted) {
    const std::string_view content = text.substr(place.Start + 1, end - 1 - (place.Start + 1));
    if (content.find(text[place.Start]) != std::string_view::npos) return false;
    node.Text.assign(content);
    node.Value.assign(kExpValueBlock, 0);
    SetStringConstant(node, content);
    node.IsNull = content.empty() ? 1 : 0;  // an empty literal is a NULL string
    return true;
  }
  const std::string_view digits = text.substr(place.Start, end - place.Start);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) {
        return IsDigitChar(static_cast<unsigned char>(c));
      })) {
    return false;
  }
  const std::optional<int64_t> value = platform::TextToInt(digits);
  if (!value || *value < INT32_MIN || *value > INT32_MAX) return false;
  node.Text.assign(digits);
  node.Value.assign(kExpValueBlock, 0);
  SetIntegerConstant(node, static_cast<int32_t>(*value));
  return true;
}

}  // namespace korvel
