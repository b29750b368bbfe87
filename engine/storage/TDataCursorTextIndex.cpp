// Keeping the full-text index (index 32) in step with the records. Its keys are
// (field, word, record identifier) triples: [1, field number big-endian, the word
// upper-cased (ASCII letters only, a double-byte character never touched) and
// zero-padded to 61 bytes, the identifier as an integer key]; each leaf entry carries
// the record's slot. A triple is there once however often the word occurs.
//
// The changes go into the edit's TKeyUndo like those of the other indexes, so a
// failed append, modify or delete takes its text keys back too. Stop words are never
// indexed; on removal every word of the old text is looked for, stop words included,
// since the parameters may have been different when the keys were made.

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/ByteImage.h"
#include "engine/base/IndexKeys.h"
#include "engine/base/KeyBytes.h"
#include "engine/base/LocaleRoutines.h"
#include "engine/storage/ExtractTextWords.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataFile.h"
#include "engine/storage/TDataTable.h"
#include "engine/storage/TIndexFile.h"
#include "engine/storage/TKeyUndo.h"
#include "platform/text/CodePageCaseMap.h"
#include "platform/text/Gbk.h"

namespace korvel {

namespace {

constexpr int kTextKeyWordOffset = 3;
constexpr int kTextKeyIdentifierOffset = 64;

uint32_t RecordIdentifier(const uint8_t* record) { return GetU32(record + kRecordOffIdentifier); }

// Puts the word, upper-cased, into a key whose word bytes are zeros. A word of ASCII
// bytes (most words) is copied whole and its letters upper-cased in place eight bytes at
// a time, as GbkUpperAsciiTo does with a long text: a memo's words are a few bytes each,
// which that takes one by one. A chunk reaching past the word reads the key's zeros
// and identifier behind it, which are masked off and left as they are.
void PutTextKeyWord(std::string_view word, uint8_t* key) {
  word = word.substr(0, kMaxTextWordLength);
  char* out = reinterpret_cast<char*>(key + kTextKeyWordOffset);
  if constexpr (std::endian::native == std::endian::little) {
    // The last chunk of the longest word ends inside the key.
    static_assert(kTextKeyWordOffset + (kMaxTextWordLength - 1) / 8 * 8 + 8 <= kTextIndexKeyLength);
    constexpr uint64_t kHighBits = 0x8080808080808080ull;
    std::memcpy(out, word.data(), word.size());
    for (size_t at = 0; at < word.size(); at += 8) {
      uint64_t bytes;
      std::memcpy(&bytes, out + at, sizeof bytes);
      const size_t left = word.size() - at;
      const uint64_t mask = left >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * left)) - 1;
      const uint64_t own = bytes & mask;
      if ((own & kHighBits) != 0) break;  // a double-byte character: taken below
      // Each lower-case letter's byte gets 0x80 (no carry leaves an ASCII byte), less 0x20.
      const uint64_t lower = (own + 0x1F1F1F1F1F1F1F1Full) & ~(own + 0x0505050505050505ull) & kHighBits & mask;
      bytes -= lower >> 2;
      std::memcpy(out + at, &bytes, sizeof bytes);
      if (left <= 8) return;
    }
    if (word.empty()) return;
  }
  platform::GbkUpperAsciiTo(word, out);
}

// Writes the key's kTextIndexKeyLength bytes (zero-filled first). The word goes in
// last, behind its field and identifier, as a gathered record's keys take it.
void FillTextIndexKey(uint16_t field, std::string_view word, uint32_t identifier, uint8_t* key) {
  std::memset(key, 0, kTextIndexKeyLength);
  key[0] = 1;
  key[1] = static_cast<uint8_t>(field >> 8);
  key[2] = static_cast<uint8_t>(field & 0xFF);
  EncodeIntegerKey(static_cast<int32_t>(identifier), key + kTextKeyIdentifierOffset);
  PutTextKeyWord(word, key);
}

// Tells the stop words among the words of a list, asked in the list's order. Both lists
// sorted under one collation, one walk beside the stop words answers all (a memo has
// hundreds of words, each a search of the stop words otherwise); else each is searched.
class TStopWordWalk {
 public:
  TStopWordWalk(const TLanguageStringList& stopWords, const TLanguageStringList& words)
      : stopWords_(stopWords),
        walking_(words.sorted && stopWords.sorted && words.languageId == stopWords.languageId &&
                 words.sortId == stopWords.sortId),
        byteOrder_(ByteOrderCaseMap(stopWords.languageId, stopWords.sortId)) {}

  bool IsStopWord(const std::string& word) {
    if (!walking_) {
      int index = 0;
      return stopWords_.Find(word, index);
    }
    for (; next_ < stopWords_.Count(); ++next_) {
      const std::string& stopWord = stopWords_.Strings(next_);
      const int c = byteOrder_ != nullptr
                        ? byteOrder_->Compare(stopWord, word)
                        : CompareTextLocale(stopWords_.languageId, stopWords_.sortId, stopWord, true, word);
      if (c >= 0) return c == 0;
    }
    return false;
  }

 private:
  const TLanguageStringList& stopWords_;
  const bool walking_;
  // A collation of case-mapped bytes (CompareTextLocale's, ignoring case), asked
  // directly: every word of every memo is compared.
  const platform::CodePageCaseMap* const byteOrder_;
  int next_ = 0;  // the first stop word not below the words asked so far
};

}  // namespace

std::vector<uint8_t> TDataCursor::TextIndexKey(uint16_t field, std::string_view word, uint32_t identifier) {
  std::vector<uint8_t> key(kKeyBufferSize, 0);
  FillTextIndexKey(field, word, identifier, key.data());
  return key;
}

void TDataCursor::PrepareTextIndex() {
  if (HasTextIndex()) LoadTextIndexParams();
}

bool TDataCursor::HasTextIndex() const { return IndexFile().Header.IndexFieldCount(kTextIndex) > 0; }

std::vector<TFieldDescriptor> TDataCursor::TextIndexFieldDescs() const {
  std::vector<TFieldDescriptor> fields;
  const TIndexDescriptor text = IndexFile().Header.GetIndexDescriptor(kTextIndex);
  for (int i = 0; i < text.FieldCount && i < kMaxIndexKeyFields; ++i) {
    TFieldDescriptor field;
    if (DataFile().FieldDescByNumber(text.FieldNumbers[static_cast<size_t>(i)], field)) fields.push_back(field);
  }
  return fields;
}

void TDataCursor::CutTextWords(std::string_view text, bool wildcard, TLanguageStringList& words) const {
  words.languageId = LanguageId();
  words.sortId = SortId();
  words.sorted = true;
  words.duplicates = TLanguageStringList::Duplicates::Ignore;
  ExtractTextWords(text, words, wildcard, includeChars_, spaceChars_);
}

// A string field's text; nullopt when the field is null.
std::optional<std::string> TDataCursor::StringFieldText(const TFieldDescriptor& field, const uint8_t* record) const {
  if (record[field.Offset] == 0) return std::nullopt;
  const auto* text = reinterpret_cast<const char*>(record + field.Offset + 1);
  return std::string(text, strnlen(text, field.PhysicalSize));
}

bool TDataCursor::IsStopWord(const std::string& word) const {
  int index = 0;
  return stopWords_.Find(word, index);
}

void TDataCursor::InsertTextKeys(uint16_t field, const TLanguageStringList& words, const uint8_t* record,
                                 int32_t slot, TKeyUndo* undo, bool& changed) {
  TIndexHandle& text = Handle(kTextIndex);
  // A text index built at the end of a copy (whose table only ever appends) takes the
  // keys after the record is written.
  const bool gathered = DeferredKeysOf(text) != nullptr;
  if (!gathered && table_->InTransaction() && !IsRemote()) {
    GatherTextKeys(text, field, words, record, slot, undo, changed);
    return;
  }
  // A memo has hundreds of words: each key is made in place, and only an undo keeps a
  // copy, of the key's own length.
  uint8_t key[kTextIndexKeyLength];
  TStopWordWalk stopWords(stopWords_, words);
  for (int i = 0; i < words.Count(); ++i) {
    if (stopWords.IsStopWord(words.Strings(i))) continue;
    FillTextIndexKey(field, words.Strings(i), RecordIdentifier(record), key);
    if (gathered) {
      pendingTextKeys_.insert(pendingTextKeys_.end(), key, key + kTextIndexKeyLength);
      changed = true;
      continue;
    }
    // Two words of the list may make one key (they differ past the key's length).
    if (!text.InsertKeyUnlessHeld(files_, key, slot)) continue;
    if (undo != nullptr) {
      undo->Note(&text, std::span<const uint8_t>(key, kTextIndexKeyLength), {}, slot);
    }
    changed = true;
  }
}

// Inside a transaction the index takes the keys later, sorted with those of the records
// after this one (TIndexHandle::GatherKey). The record's keys are put in the index's
// order first and a key that two words make is kept once (the first, as inserting each
// unless held keeps it), so that the edit's undo names each key once.
void TDataCursor::GatherTextKeys(TIndexHandle& text, uint16_t field, const TLanguageStringList& words,
                                 const uint8_t* record, int32_t slot, TKeyUndo* undo, bool& changed) {
  // Every key of the record starts as the same bytes, its field and identifier with
  // zeros between: each is that copied with its word put in (FillTextIndexKey's bytes).
  uint8_t blank[kTextIndexKeyLength];
  FillTextIndexKey(field, std::string_view(), RecordIdentifier(record), blank);
  // Room for every word's key, each written whole below, so not cleared first (a memo's
  // keys take some twenty kilobytes); the undo takes the room over when the keys ascend.
  const size_t room = static_cast<size_t>(words.Count()) * kTextIndexKeyLength;
  auto bytes = std::make_unique_for_overwrite<uint8_t[]>(room);
  const auto keyAt = [&bytes](uint32_t i) { return bytes.get() + size_t{i} * kTextIndexKeyLength; };
  uint32_t count = 0;
  TStopWordWalk stopWords(stopWords_, words);
  for (int i = 0; i < words.Count(); ++i) {
    const std::string& word = words.Strings(i);
    if (stopWords.IsStopWord(word)) continue;
    uint8_t* key = keyAt(count++);
    std::memcpy(key, blank, kTextIndexKeyLength);
    PutTextKeyWord(word, key);
  }
  std::vector<uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0u);
  const TKeyOrder& keyOrder = text.Order();
  // The words come in their list's order, which is the keys' own as a rule.
  bool ascending = true;
  for (size_t i = 1; i < order.size() && ascending; ++i) {
    ascending = keyOrder.CompareKeys(keyAt(order[i - 1]), keyAt(order[i])) < 0;
  }
  if (!ascending) {
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return keyOrder.CompareKeys(keyAt(a), keyAt(b)) < 0; });
    order.erase(std::unique(order.begin(), order.end(),
                            [&](uint32_t a, uint32_t b) { return keyOrder.CompareKeys(keyAt(a), keyAt(b)) == 0; }),
                order.end());
  }
  if (order.empty()) return;
  // The undo takes the record's keys in one change: those gathered, in their order,
  // once the keys are gathered or one of them failed (the room itself where they
  // ascended). Nothing else goes into the undo meanwhile, so the change keeps its place
  // among the edit's others.
  size_t gathered = 0;
  const auto noteGathered = [&] {
    if (undo == nullptr) return;
    const size_t length = gathered * kTextIndexKeyLength;
    if (ascending) {
      undo->NoteKept(&text, std::move(bytes), length, slot, static_cast<uint32_t>(gathered));
      return;
    }
    std::vector<uint8_t> keys;
    keys.reserve(length);
    for (size_t k = 0; k < gathered; ++k) {
      keys.insert(keys.end(), keyAt(order[k]), keyAt(order[k]) + kTextIndexKeyLength);
    }
    undo->Note(&text, keys, {}, slot, static_cast<uint32_t>(gathered));
  };
  try {
    for (uint32_t i : order) {
      text.GatherKey(files_, keyAt(i), slot);
      ++gathered;
      changed = true;
    }
  } catch (...) {
    noteGathered();
    throw;
  }
  noteGathered();
}

void TDataCursor::DeleteTextKeys(uint16_t field, const TLanguageStringList& words, const uint8_t* record,
                                 int32_t slot, TKeyUndo* undo, bool& changed) {
  TIndexHandle& text = Handle(kTextIndex);
  for (int i = 0; i < words.Count(); ++i) {
    const std::vector<uint8_t> key = TextIndexKey(field, words.Strings(i), RecordIdentifier(record));
    if (!text.KeyExists(files_, key.data())) continue;
    text.DeleteExistingKey(files_, key.data());
    if (undo != nullptr) undo->Note(&text, {}, std::span<const uint8_t>(key.data(), kTextIndexKeyLength), slot);
    changed = true;
  }
}

// The words of each text-indexed field of the record that is not null.
void TDataCursor::ForEachTextFieldWords(const uint8_t* record,
                                        const std::function<void(uint16_t, const TLanguageStringList&)>& use) {
  if (!HasTextIndex()) return;
  TLanguageStringList words;
  for (const TFieldDescriptor& field : TextIndexFieldDescs()) {
    const std::optional<std::string> text =
        field.FieldType == edtBlob ? MemoFieldText(field, record) : StringFieldText(field, record);
    if (!text) continue;
    CutTextWords(*text, false, words);
    use(field.FieldNo, words);
  }
}

void TDataCursor::AddTextIndexEntries(const uint8_t* record, int32_t slot, TKeyUndo* undo) {
  pendingTextKeys_.clear();  // those of an append that failed
  bool changed = false;
  ForEachTextFieldWords(record, [&](uint16_t field, const TLanguageStringList& words) {
    InsertTextKeys(field, words, record, slot, undo, changed);
  });
}

void TDataCursor::RebuildTextIndexEntries(const uint8_t* record) {
  LoadTextIndexParams();
  AddTextIndexEntries(record, static_cast<int32_t>(GetU32(record + kRecordOffLink)), nullptr);
}

void TDataCursor::RemoveTextIndexEntries(const uint8_t* record, int32_t slot, TKeyUndo* undo) {
  // Every delete comes here: a table without a text index makes no callback for it.
  if (!HasTextIndex()) return;
  bool changed = false;
  ForEachTextFieldWords(record, [&](uint16_t field, const TLanguageStringList& words) {
    DeleteTextKeys(field, words, record, slot, undo, changed);
  });
}

// Per field whose text changed, or every field when the identifier changed (the keys
// carry it): the old words' keys go, the new words' keys come; with the same
// identifier the words both texts have keep their keys untouched.
bool TDataCursor::UpdateTextIndexEntries(const uint8_t* newRecord, const uint8_t* oldRecord, int32_t slot,
                                         TKeyUndo* undo) {
  if (!HasTextIndex()) return false;
  const bool sameId = RecordIdentifier(newRecord) == RecordIdentifier(oldRecord);
  bool changed = false;
  TLanguageStringList oldWords, newWords;
  for (const TFieldDescriptor& field : TextIndexFieldDescs()) {
    std::optional<std::string> before, after;
    if (field.FieldType == edtBlob) {
      if (sameId && !MemoFieldModified(field, newRecord)) continue;
      before = MemoFieldText(field, oldRecord);
      after = MemoFieldText(field, newRecord);
    } else {
      before = StringFieldText(field, oldRecord);
      after = StringFieldText(field, newRecord);
    }
    if (sameId && before == after) continue;
    CutTextWords(before.value_or(std::string()), false, oldWords);
    CutTextWords(after.value_or(std::string()), false, newWords);
    if (sameId) {
      // A word both texts have keeps its key, when its key is the same: the lists
      // may take two spellings for one word that the keys keep apart.
      for (int i = oldWords.Count(); i-- > 0;) {
        int at = 0;
        if (!newWords.Find(oldWords.Strings(i), at) ||
            platform::GbkUpperAscii(oldWords.Strings(i)) != platform::GbkUpperAscii(newWords.Strings(at))) {
          continue;
        }
        newWords.Delete(at);
        oldWords.Delete(i);
      }
    }
    DeleteTextKeys(field.FieldNo, oldWords, oldRecord, slot, undo, changed);
    InsertTextKeys(field.FieldNo, newWords, newRecord, slot, undo, changed);
  }
  return changed;
}

}  // namespace korvel
