#pragma once
// Replies written by hand for the test server's record requests: the next request of
// the code is answered with these body bytes instead of being run.

#include <cstdint>
#include <string>

namespace korvel::test {

void CannedReply(uint16_t code, std::string body);
// Forgets the replies not taken yet.
void ClearCannedReplies();

}  // namespace korvel::test
