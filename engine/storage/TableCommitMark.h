#pragma once
// The commit mark of a commit over several tables. Such a commit writes every table
// with its journal held, and only once all have written does it cut their journals,
// one after the other. A process killed between two of those cuts would leave the
// tables already cut with the transaction and the others to be put back by their next
// owner. The mark closes that stretch: after the last table has written and before the
// first cut, the commit writes a small file "<id>.JCM" beside the journals naming each
// journal and the stamp of its segments (TTableJournal.h). The next owner of a journal
// that a whole mark names knows that the commit's writes all reached the files: it cuts
// the journal instead of writing it back. The marks go once every journal is cut; a
// mark left by a kill goes with the last journal it names.
//
// Tables in several folders get a mark in each folder, each naming every mark of the
// commit: a journal counts as committed only while all of them are there and whole, so
// that a kill while they are written leaves every table to be put back.
//
// Layout, integers little-endian:
//   0   4  magic "KJCM"
//   4   4  length of the mark in bytes
//   8   4  CRC-32 (zlib) of bytes 12 .. length - 1
//   12  4  journal count n, then n times: 8 stamp, 2 path length p, p bytes of the
//          journal's Linux path
//   ..  4  mark count m, then m times: 2 path length p, p bytes of a mark's Linux path

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace korvel {

inline constexpr char kCommitMarkExt[] = ".JCM";

// A journal that a commit cuts, and the stamp of the write it guards.
struct TCommittedJournal {
  std::string Path;  // Linux path
  uint64_t Stamp = 0;
};

class TTableCommitMark {
 public:
  TTableCommitMark() = default;
  TTableCommitMark(const TTableCommitMark&) = delete;
  TTableCommitMark& operator=(const TTableCommitMark&) = delete;

  // Writes the commit's mark into the folder of each of `journals`, synced to the disk
  // with `toDisk`. False on failure (errno tells why), with the marks already written
  // removed: no journal counts as committed then.
  bool Write(const std::vector<TCommittedJournal>& journals, bool toDisk);
  // Every journal of the commit is cut: its marks go. Never raises.
  void Remove() noexcept;
  // Where the first mark goes, for an error about writing it.
  const std::string& FirstPath() const { return firstPath_; }

 private:
  std::vector<std::string> paths_;
  std::string firstPath_;
};

// For the next owner of the journal at `journalPath`, whose write carries `stamp`: a
// whole mark in the journal's folder names it, and every other mark of that commit is
// there and whole. Raises 9217 when a mark is there but cannot be read.
bool JournalCommitted(const std::string& journalPath, uint64_t stamp);

// The journal at `journalPath`, named with `stamp` by a commit mark, was cut: the mark
// goes once none of the journals it names still guards the write it names.
void RemoveSettledCommitMarks(const std::string& journalPath, uint64_t stamp) noexcept;

// The recovery of a journal left behind (`image`, read from `journalPath`): when a
// whole commit mark names its write as committed, the journal is cut by `cut` (a cut
// that fails raises a write error), the commit's marks that no journal guards any more
// go, and true says the write stays; false, with nothing done, for a write to put back.
bool CutIfCommitted(const std::string& journalPath, std::span<const uint8_t> image,
                    const std::function<bool()>& cut);

}  // namespace korvel
