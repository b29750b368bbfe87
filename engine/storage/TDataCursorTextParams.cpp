// The full-text parameters of a table (stop words, space and include characters), read
// from the parameter pages of the text index or taken from the defaults.
//
// Parameter chain layout (pages of type 4, 4083 data bytes each, linked by their next
// page): u32 word count, then per word u32 length and its bytes, then u32 length and
// the 32 bytes of the space set, then u32 length and the 32 bytes of the include set.
// An item (a length or the bytes behind it) that does not fit into what is left of a
// page starts at the beginning of the next page. A set's bit for character c is bit
// c mod 8 of byte c div 8. A chain that comes back to one of its pages is damage.

#include <algorithm>
#include <cstring>
#include <set>

#include "engine/base/EngineErrors.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TIndexFile.h"
#include "engine/storage/TIndexPagePin.h"

namespace korvel {
namespace {

CharSet256 CharSetFromBytes(const std::vector<uint8_t>& bytes) {
  CharSet256 set;
  for (size_t c = 0; c < 256 && c / 8 < bytes.size(); ++c) {
    if ((bytes[c / 8] >> (c % 8)) & 1) set.set(c);
  }
  return set;
}

}  // namespace

// Reads the items of one parameter chain in order.
class TDataCursor::TParameterReader {
 public:
  TParameterReader(TDataCursor& cursor, int32_t firstPage) : cursor_(cursor) { Load(firstPage); }

  uint32_t ReadU32() {
    const std::vector<uint8_t> bytes = Read(4);
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  }

  std::vector<uint8_t> Read(uint32_t count) {
    if (count > static_cast<uint32_t>(kPageEntryArea)) cursor_.Raise(KORVEL_INDEXCORRUPT);
    if (offset_ + count > static_cast<uint32_t>(kPageEntryArea)) {
      if (next_ == 0) cursor_.Raise(KORVEL_INDEXCORRUPT);
      Load(next_);
    }
    std::vector<uint8_t> bytes(data_.begin() + offset_, data_.begin() + offset_ + count);
    offset_ += count;
    return bytes;
  }

 private:
  void Load(int32_t number) {
    if (!visited_.insert(number).second) cursor_.Raise(KORVEL_INDEXCORRUPT);
    TPage* page = nullptr;
    TIndexHandle& textIndex = cursor_.Handle(kTextIndex);
    while (!textIndex.FetchPage(cursor_.files_, number, page)) {
    }
    TIndexPagePin pin(cursor_.IndexFile(), page);
    if (page->Type != kParameterPage) cursor_.Raise(KORVEL_INDEXCORRUPT);
    std::memcpy(data_.data(), page->ParameterData(), kPageEntryArea);
    next_ = page->Next;
    offset_ = 0;
  }

  TDataCursor& cursor_;
  std::array<uint8_t, kPageEntryArea> data_{};
  uint32_t offset_ = 0;
  int32_t next_ = 0;
  std::set<int32_t> visited_;
};

// Writes the items of the parameter stream into the chain of parameter pages, taking
// the chain's pages in turn and adding pages where it ends.
class TDataCursor::TParameterWriter {
 public:
  explicit TParameterWriter(TDataCursor& cursor) : cursor_(cursor), file_(cursor.IndexFile()) {
    const int32_t first = file_.Header.ParameterPage(kTextIndex);
    if (first == 0) {
      page_ = Allocate();
      file_.Header.SetParameterPage(kTextIndex, page_->Number);
      file_.Header.MarkChanged();
    } else {
      page_ = Fetch(first);
    }
  }
  ~TParameterWriter() { file_.ReleasePage(page_); }
  TParameterWriter(const TParameterWriter&) = delete;
  TParameterWriter& operator=(const TParameterWriter&) = delete;

  void WriteU32(uint32_t value) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    Write(bytes, 4);
  }

  void Write(const uint8_t* bytes, size_t count) {
    if (offset_ + count > static_cast<size_t>(kPageEntryArea)) NextPage();
    std::memcpy(page_->ParameterData() + offset_, bytes, count);
    page_->Dirty = true;
    offset_ += count;
  }

 private:
  TPage* Allocate() {
    TPage* page = nullptr;
    while (!file_.AllocatePage(kTextIndex, cursor_.files_, page)) {
    }
    page->Type = kParameterPage;
    page->Count = 0;
    page->Next = 0;
    std::memset(page->ParameterData(), 0, kPageEntryArea);
    page->Dirty = true;
    return page;
  }

  TPage* Fetch(int32_t number) {
    TPage* page = nullptr;
    while (!file_.GetPage(kTextIndex, cursor_.files_, number, false, page)) {
    }
    if (page->Type != kParameterPage) {
      file_.ReleasePage(page);
      cursor_.Raise(KORVEL_INDEXCORRUPT);
    }
    return page;
  }

  void NextPage() {
    if (!visited_.insert(page_->Number).second) cursor_.Raise(KORVEL_INDEXCORRUPT);
    TPage* next = nullptr;
    if (page_->Next != 0) {
      next = Fetch(page_->Next);
    } else {
      next = Allocate();
      page_->Next = next->Number;
      page_->Dirty = true;
    }
    file_.ReleasePage(page_);
    page_ = next;
    offset_ = 0;
  }

  TDataCursor& cursor_;
  TIndexFile& file_;
  TPage* page_ = nullptr;
  size_t offset_ = 0;
  std::set<int32_t> visited_;
};

void TDataCursor::LoadTextIndexParams() {
  if (textParamsLoaded_) return;
  if (IsRemote()) {
    ReadTextIndexParamsRemote();
    textParamsLoaded_ = true;
    return;
  }
  // A page read takes the read lock with its change check when the cursor holds none;
  // that lock is given back here. A lock the caller held (a filter's or a search's
  // read) is the caller's to give up.
  const bool callerHeldLock = holdsReadLock_;
  try {
    ReadTextIndexParams();
  } catch (...) {
    if (!callerHeldLock) UnlockRead();
    throw;
  }
  textParamsLoaded_ = true;
  if (!callerHeldLock) UnlockRead();
}

void TDataCursor::ReadTextIndexParams() {
  stopWords_.languageId = LanguageId();
  stopWords_.sortId = SortId();
  stopWords_.Clear();
  spaceChars_.reset();
  includeChars_.reset();
  const int32_t first = IndexFile().Header.ParameterPage(kTextIndex);
  if (first == 0) {
    std::vector<std::string> words;
    GetTextIndexDefaults(words, includeChars_, spaceChars_);
    for (const std::string& word : words) stopWords_.Add(word);
    return;
  }
  TParameterReader reader(*this, first);
  const uint32_t count = reader.ReadU32();
  for (uint32_t i = 0; i < count; ++i) {
    const std::vector<uint8_t> word = reader.Read(reader.ReadU32());
    stopWords_.Add(std::string(word.begin(), word.end()));
  }
  spaceChars_ = CharSetFromBytes(reader.Read(reader.ReadU32()));
  includeChars_ = CharSetFromBytes(reader.Read(reader.ReadU32()));
}

const TLanguageStringList& TDataCursor::GetStopWords() {
  LoadTextIndexParams();
  return stopWords_;
}

CharSet256 TDataCursor::GetSpaceChars() {
  LoadTextIndexParams();
  return spaceChars_;
}

CharSet256 TDataCursor::GetIncludeChars() {
  LoadTextIndexParams();
  return includeChars_;
}

void TDataCursor::SaveTextIndexParams() {
  if (!textParamsChanged_ || !open_) return;
  BeginWrite();
  try {
    WriteTextIndexParams();
    FlushBuffers({.IndexChanged = true});
  } catch (...) {
    EndWrite();
    throw;
  }
  EndWrite();
  textParamsChanged_ = false;
}

void TDataCursor::WriteTextIndexParams() {
  const auto setBytes = [](const CharSet256& set) {
    std::array<uint8_t, 32> bytes{};
    for (size_t c = 0; c < 256; ++c) {
      if (set[c]) bytes[c / 8] |= static_cast<uint8_t>(1u << (c % 8));
    }
    return bytes;
  };
  TParameterWriter writer(*this);
  writer.WriteU32(static_cast<uint32_t>(stopWords_.Count()));
  for (int i = 0; i < stopWords_.Count(); ++i) {
    const std::string& word = stopWords_.Strings(i);
    const size_t length = std::min<size_t>(word.size(), 255);
    writer.WriteU32(static_cast<uint32_t>(length));
    writer.Write(reinterpret_cast<const uint8_t*>(word.data()), length);
  }
  for (const CharSet256* set : {&spaceChars_, &includeChars_}) {
    const std::array<uint8_t, 32> bytes = setBytes(*set);
    writer.WriteU32(32);
    writer.Write(bytes.data(), bytes.size());
  }
}

void TDataCursor::SetTextIndexParams(const std::vector<std::string>* stopWords, const CharSet256& spaceChars,
                                     const CharSet256& includeChars) {
  stopWords_.languageId = LanguageId();
  stopWords_.sortId = SortId();
  stopWords_.Clear();
  if (stopWords != nullptr) {
    for (const std::string& word : *stopWords) stopWords_.Add(word);
  }
  spaceChars_ = spaceChars;
  includeChars_ = includeChars;
  textParamsChanged_ = true;
  textParamsLoaded_ = true;
}

}  // namespace korvel
