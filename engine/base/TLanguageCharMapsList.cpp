/*
 * Builds the order of a language and sort pair by sorting the 256 byte values, and keeps each
 * finished table in a list that later requests search front to back. GetLanguageCharMap holds
 * g_listLock for the whole cached request, so FreeLanguageCharMapsList cannot destroy the cache in
 * the middle of one. The locks are taken in one order, g_listLock first and the cache's own lock_
 * second.
 */
#include "engine/base/TLanguageCharMapsList.h"

#include "engine/base/LocaleRoutines.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>

namespace korvel {
namespace {

constexpr size_t kInitialCapacity = 256;

std::mutex g_listLock;
std::unique_ptr<TLanguageCharMapsList> g_list;

}  // namespace

CollationTable BuildCollationTable(uint16_t languageId, uint16_t sortId) {
  CollationTable table;
  std::iota(table.begin(), table.end(), 0);
  if (languageId == 0) return table;
  const uint32_t locale = MakeLocaleId(languageId, sortId);
  std::stable_sort(table.begin(), table.end(), [locale](uint8_t a, uint8_t b) {
    return CompareCharLocale(locale, static_cast<char>(a), static_cast<char>(b)) < 0;
  });
  return table;
}

TLanguageCharMapsList::TLanguageCharMapsList() { entries_.reserve(kInitialCapacity); }

void TLanguageCharMapsList::GetCollationOrder(uint16_t languageId, uint16_t sortId, uint8_t* table) {
  std::lock_guard<std::mutex> guard(lock_);
  for (const Entry& entry : entries_) {
    if (entry.languageId == languageId && entry.sortId == sortId) {
      std::memcpy(table, entry.table.data(), entry.table.size());
      return;
    }
  }
  // Growing the vector may move the cached entries, which is harmless because callers receive
  // copies and no pointer into the list.
  entries_.push_back({languageId, sortId, BuildCollationTable(languageId, sortId)});
  std::memcpy(table, entries_.back().table.data(), entries_.back().table.size());
}

size_t TLanguageCharMapsList::Count() const {
  std::lock_guard<std::mutex> guard(lock_);
  return entries_.size();
}

void CreateLanguageCharMapsList() {
  std::lock_guard<std::mutex> guard(g_listLock);
  if (!g_list) g_list = std::make_unique<TLanguageCharMapsList>();
}

void FreeLanguageCharMapsList() {
  std::lock_guard<std::mutex> guard(g_listLock);
  g_list.reset();
}

void GetLanguageCharMap(uint16_t languageId, uint16_t sortId, uint8_t* table) {
  {
    std::lock_guard<std::mutex> guard(g_listLock);
    if (g_list) {
      g_list->GetCollationOrder(languageId, sortId, table);
      return;
    }
  }
  // Built outside the lock and not kept, so each call made without a cache sorts the bytes again.
  const CollationTable built = BuildCollationTable(languageId, sortId);
  std::memcpy(table, built.data(), built.size());
}

}  // namespace korvel
