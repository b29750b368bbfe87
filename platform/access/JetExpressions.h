#pragma once
// The expression part of the Jet translation: Jet's "+" becomes JETPLUS (texts
// joined, numbers added) with Jet's precedence and left-to-right order, function
// calls are checked against the functions the translation knows, and names with GBK
// bytes are quoted.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/access/JetTokens.h"

namespace platform::access {

// The SQLite text of tokens [begin, end); `statement` is quoted by errors.
std::string RewriteJetExpressions(const std::vector<JetToken>& tokens, size_t begin, size_t end,
                                  std::string_view statement);

}  // namespace platform::access
