#pragma once
// JetTranslationCache: the translations of the Jet statements a connection ran
// lately, so a statement run again and again (a provider writing back edit after
// edit) is translated once. A translation depends on the Jet text alone.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/access/JetTranslation.h"

namespace platform::access {

class JetTranslationCache {
 public:
  static constexpr size_t kCapacity = 16;

  // TranslateJet(jetSql), from the kept ones when it is there; raises as TranslateJet.
  JetStatement Translate(std::string_view jetSql);
  void Clear() { kept_.clear(); }

 private:
  std::vector<std::pair<std::string, JetStatement>> kept_;  // the least recently used first
};

}  // namespace platform::access
