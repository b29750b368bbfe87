#pragma once
// Ut_string: the shell's text routines. All texts are GBK bytes; a character of 128
// or more and the byte after it count as one character where characters are counted.

#include <string>
#include <string_view>
#include <vector>

namespace shell {

// The text (up to its first zero byte) with every ASCII byte that is neither a letter
// nor a digit replaced by "_"; bytes of 128 and more stay. Makes the computer name
// usable inside temporary table names and the log.
std::string MakeValidName(std::string_view text);

// The digest of password + salt handed to the modules: for every byte b of
// password + salt first b XOR (b >> 2), then, after all of those, b XOR (b >> 4).
// The result is twice as long as password + salt, of any length. The salt is the
// installation's setting; the digest is reversible and never stored by the shell.
std::string DigestPassword(std::string_view password, std::string_view salt);

// Clears the list and fills it with the parts of the text between the separators,
// untrimmed, empty parts included (the empty text gives one empty part). An empty
// separator gives the whole text as the one part.
void SplitString(std::string_view text, std::string_view separator, std::vector<std::string>& list);

// The comma-separated list without entries repeated: an entry is left out when an
// earlier one is equal to it after both are trimmed (with case). The kept entries stay
// untrimmed; the result is trimmed.
std::string DistinctList(std::string_view list);

// Characters of a GBK text: a lead byte and its trail byte count once.
int GbkCharacterCount(std::string_view text);

}  // namespace shell
