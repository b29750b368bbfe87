#pragma once
// A file swapped in whose contents belong with a second part kept elsewhere (rows of
// a table in another database or folder), so that a killed program can be followed by
// a decision: the swap is finished (the old file, waiting aside, goes) or undone (the
// old file comes back), and file and second part stay a pair, both old or both new.
//
// Before the swap, an intent file beside the file (`<file>.swap`, written whole)
// records whether an old file existed and, once it is known, a digest of what the
// second part holds when committed. It is removed after the last step. Whoever next
// uses the file settles an intent it finds: the swap is finished when the second
// part's digest now equals the recorded one, and undone otherwise (no digest yet
// means the second part was never committed). The process that writes an intent holds
// it under an exclusive flock until it removes it: an intent held so belongs to a swap
// still running, in this process or another, and is left alone.
//
// The old file waits under the name `<file>.old` (KeepAside). The intent holds no
// names: what it concerns follows from its own place, so one found in a folder from
// elsewhere touches nothing outside the pair of names beside it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct SwapIntent {
  bool hadOldFile = false;  // an old file existed and waits aside during the swap
  std::string digest;       // what the second part holds once committed; empty until known
};

// The names beside `winFile`: the intent and the old file aside.
std::string SwapIntentFile(const std::string& winFile);
std::string SwapAsideFile(const std::string& winFile);

// Writes the intent whole, over an earlier one of the same swap; false when it cannot
// be written. The process holds the intent until RemoveSwapIntent.
bool WriteSwapIntent(const std::string& winFile, const SwapIntent& intent);

// Starts a swap: an old file left aside by an earlier program goes (so that whatever
// waits aside while the intent exists is this swap's), then the intent is written;
// false when either cannot be done, and the swap must then not begin.
bool BeginSwap(const std::string& winFile, const SwapIntent& intent);

// Adds the second part's digest to this process's intent for the file, just before
// the second part commits; false (the second part must then not commit) when there is
// no such intent, the digest is empty or the intent cannot be written.
bool RecordSwapDigest(const std::string& winFile, const std::string& digest);

// The intent beside the file; nothing when there is none. A file that is not an intent
// as written here reads as one without a digest (the swap is then undone).
std::optional<SwapIntent> ReadSwapIntent(const std::string& winFile);

// Removes the intent; false when it stays.
bool RemoveSwapIntent(const std::string& winFile);

// The old file back in place (or, when there was none, the swapped-in file gone), then
// the intent removed; false when a step failed (the intent then stays for the next try).
bool UndoSwap(const std::string& winFile, const SwapIntent& intent);
// The old file aside deleted, then the intent removed; false when a step failed.
bool FinishSwap(const std::string& winFile);

// The digest of a table's rows as texts (nothing for a null), in any order: the rows
// are sorted first, so two reads of the same rows agree however they are ordered.
std::string RowsDigest(std::vector<std::vector<std::optional<std::string>>> rows);

enum class SwapSettlement { None, Running, Finished, Undone, Failed };

// Settles an intent left by a program that stopped: `currentDigest` gives the digest
// of the second part as it is now (empty when it cannot be read). None when there is
// no intent; Running when a swap of this process or another is under way.
SwapSettlement SettleSwap(const std::string& winFile, const std::function<std::string()>& currentDigest);

}  // namespace platform
