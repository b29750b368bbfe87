// TEXTSEARCH conditions answered from the full-text index. The index holds a key for
// each word of a text that is not a stop word, so it gives the same records as
// reading them only where no stop word matters: `TEXTSEARCH(s IN f) = TRUE` (or
// `<> FALSE`) over a field of the index, with a constant search text that has a word
// which is not a stop word, no prefix ("th*") that a stop word begins with (the text
// "the" has no key, but matches "th*"), and no word whose case the keys fold
// otherwise than the records' comparison. Every other form is read record by record.

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/base/ByteImage.h"
#include "engine/base/EngineRelease.h"
#include "engine/base/EngineText.h"
#include "engine/base/LocaleRoutines.h"
#include "engine/base/TRecordsBitmapStack.h"
#include "engine/expr/ExpressionTree.h"
#include "engine/expr/ExpressionValues.h"
#include "engine/expr/TExpToken.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TFilter.h"
#include "engine/storage/TIndexFile.h"
#include "platform/text/Gbk.h"

namespace korvel {

namespace {

constexpr int kTextKeyWordOffset = 3;
constexpr int kTextKeyIdentifierOffset = 64;
constexpr int kTextKeyIdentifierBytes = 4;

bool IsPrefixWord(const std::string& word) { return !word.empty() && word.back() == '*'; }

std::string PrefixOf(const std::string& word) {
  std::string prefix = word;
  while (!prefix.empty() && prefix.back() == '*') prefix.pop_back();
  return prefix;
}

// TRUE or FALSE as a constant of the comparison.
bool BooleanConstant(const TExpToken* node, bool& value) {
  if (node == nullptr || node->Kind != ekConstant || node->IsNull || node->DataType != edtBoolean ||
      node->Value.size() < 2) {
    return false;
  }
  value = GetU16(node->Value.data()) != 0;
  return true;
}

// Double-byte characters outside the GBK rows of symbols, full-width forms, kana,
// Greek, Cyrillic and pinyin (lead bytes A1 to A9); a prefix's "*" ends the word.
bool IsChineseCharactersOnly(std::string_view word) {
  if (!word.empty() && word.back() == '*') word.remove_suffix(1);
  if (word.empty() || word.size() % 2 != 0) return false;
  for (size_t i = 0; i < word.size(); i += 2) {
    const auto lead = static_cast<unsigned char>(word[i]);
    const auto trail = static_cast<unsigned char>(word[i + 1]);
    if (lead < 0x81 || lead == 0xFF || (lead >= 0xA1 && lead <= 0xA9) || trail < 0x40 || trail == 0x7F ||
        trail == 0xFF) {
      return false;
    }
  }
  return true;
}

}  // namespace

// The keys fold the case of ASCII letters only; the records' words are compared
// without case under the table's locale. Without a language the newer release
// compares their bytes after folding the case of copies, so a word whose other
// characters have no case there is found alike. The older release compares under US
// English, which reads a GBK character as two single-byte ones (its trail byte "a"
// equal to "A"): there a word with such bytes goes by records. Under a language the
// locale equates more than case (full-width with plain letters, letters with their
// tone marks), so only words made of Chinese characters alone are found alike.
bool TDataCursor::KeyFoldsAsRecords(const std::string& word) const {
  if (LanguageId() != 0) return IsChineseCharactersOnly(word);
  if (!HasByteAboveAscii(word)) return true;
  if (!IsRelease324()) return false;
  std::string upper = word, lower = word;
  UpperCaseLocale(LanguageId(), SortId(), upper);
  LowerCaseLocale(LanguageId(), SortId(), lower);
  return upper == platform::GbkUpperAscii(word) && lower == platform::GbkLowerAscii(word);
}

bool TDataCursor::TextSearchOfNode(const TExpToken& node, uint16_t& field, std::string& searchText) {
  if (node.Kind != ekBinary || (node.Operator != eoEqual && node.Operator != eoNotEqual)) return false;
  if (!IsTextSearchCall(node.Child)) return false;
  bool constant = false;
  if (!BooleanConstant(node.Right, constant) || constant != (node.Operator == eoEqual)) return false;
  const TExpToken* search = node.Child->GetArgument(0);
  const TExpToken* column = node.Child->GetArgument(1);
  if (search == nullptr || search->Kind != ekConstant || search->IsNull || column == nullptr ||
      column->Kind != ekColumn || column->FieldNumber == 0 || !IsTextIndexField(column->FieldNumber)) {
    return false;
  }
  searchText = std::string(ValueText(*search));
  field = column->FieldNumber;
  TLanguageStringList words;
  ExtractWords(searchText, true, words);
  const TLanguageStringList& stopWords = GetStopWords();
  bool indexedWord = false;
  for (int i = 0; i < words.Count(); ++i) {
    const std::string& word = words.Strings(i);
    if (!KeyFoldsAsRecords(word)) return false;
    if (!IsPrefixWord(word)) {
      indexedWord = indexedWord || !IsStopWord(word);
      continue;
    }
    const std::string prefix = PrefixOf(word);
    for (int j = 0; j < stopWords.Count(); ++j) {
      const std::string& stop = stopWords.Strings(j);
      if (stop.size() >= prefix.size() &&
          CompareTextLocale(LanguageId(), SortId(), std::string_view(stop).substr(0, prefix.size()), true, prefix) ==
              0) {
        return false;
      }
    }
    indexedWord = true;
  }
  return indexedWord;
}

void TFilter::EvaluateTextSearch(TRecordsBitmap& bitmap, uint16_t field, const std::string& searchText) {
  TLanguageStringList words;
  cursor_.ExtractWords(searchText, true, words);
  TIndexHandle& index = cursor_.Handle(kTextIndex);
  std::unique_ptr<TRecordsBitmap> part = AcquireRecordsBitmap();
  part->SetRecordCount(bitmap.RecordCount());
  bool anyWord = false;
  for (int i = 0; i < words.Count(); ++i) {
    const std::string& word = words.Strings(i);
    if (cursor_.IsStopWord(word)) continue;
    anyWord = true;
    const bool prefix = IsPrefixWord(word);
    const std::string text = prefix ? PrefixOf(word) : word;
    std::vector<uint8_t> low = TDataCursor::TextIndexKey(field, text, 0);
    std::vector<uint8_t> high = low;
    // The shortest word with the prefix is the word itself, ended by zeros.
    std::fill_n(low.begin() + kTextKeyIdentifierOffset, kTextKeyIdentifierBytes, 0x00);
    if (prefix) {
      index.Order().PadKeyHigh(high.data(), kTextKeyWordOffset + static_cast<int>(text.size()));
    } else {
      std::fill_n(high.begin() + kTextKeyIdentifierOffset, kTextKeyIdentifierBytes, 0xFF);
    }
    index.CollectKeyRange(cursor_.files_, low.data(), high.data(), *part);
    bitmap.AndWith(*part);
  }
  if (!anyWord) bitmap.ClearAll();
  ReleaseRecordsBitmap(part);
}

}  // namespace korvel
