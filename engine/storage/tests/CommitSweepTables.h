#pragma once
// The tables of the sweeps of one directory commit over several tables: "Commit1",
// "Commit2", ... of the sweep layout (SweepTable.h), each with the same eight rows, and
// a transaction that modifies, appends and deletes in each of them. After a failure or
// a kill anywhere in the commit the tables read all as before the transaction or all as
// after it, never some one way and some the other.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/storage/TableCommitMark.h"
#include "engine/storage/tests/SweepTable.h"

namespace korvel::test {

// The paths of the commit marks in `folder`: a commit leaves its mark there while its
// tables may still read some before and some after it.
inline std::vector<std::string> CommitMarkFiles(const std::string& folder) {
  std::vector<std::string> marks;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == kCommitMarkExt) marks.push_back(entry.path().string());
  }
  return marks;
}

struct CommitSweepTables {
  static std::string Name(int table) { return "Commit" + std::to_string(table); }
  static std::vector<std::string> FileNames(int table) {
    return {Name(table) + ".DAT", Name(table) + ".IDX", Name(table) + ".BLB"};
  }

  static std::string Memo(int32_t seed, size_t length) {
    std::string memo;
    while (memo.size() < length) memo += "memo " + std::to_string(seed) + " at " + std::to_string(memo.size()) + ";";
    memo.resize(length);
    return memo;
  }

  static std::vector<SweepOp> BaseOps() {
    std::vector<SweepOp> ops;
    for (int32_t id = 1; id <= 8; ++id) {
      ops.push_back({SweepKind::Append, id, {"n" + std::to_string(id), Memo(id, 200 + 300 * static_cast<size_t>(id))}});
    }
    return ops;
  }
  static SweepRows Base() {
    SweepRows rows;
    for (const SweepOp& op : BaseOps()) ApplySweepOp(rows, op);
    return rows;
  }

  // The transaction's changes of one table (the delete last: SweepTable.h says why).
  static std::vector<SweepOp> Ops(int table) {
    return {{SweepKind::Modify, 2, {"t" + std::to_string(table) + " two", Memo(20 + table, 1900)}},
            {SweepKind::Append, 20 + table, {"t" + std::to_string(table) + " new", Memo(30 + table, 2600)}},
            {SweepKind::Delete, 5, {}}};
  }
  static SweepRows After(int table) {
    SweepRows rows = Base();
    for (const SweepOp& op : Ops(table)) ApplySweepOp(rows, op);
    return rows;
  }

  // "" when `found` (the rows of tables 1, 2, ... in turn) is all as before the
  // transaction or all as after it; else how each table reads.
  static std::string Mixed(const std::vector<SweepRows>& found) {
    bool allBefore = true;
    bool allAfter = true;
    std::string tables;
    for (size_t i = 0; i < found.size(); ++i) {
      const int table = static_cast<int>(i) + 1;
      const bool before = found[i] == Base();
      const bool after = found[i] == After(table);
      allBefore = allBefore && before;
      allAfter = allAfter && after;
      tables += " " + Name(table) + (before ? " before" : after ? " after" : " torn");
    }
    return allBefore || allAfter ? "" : "tables neither all before nor all after:" + tables;
  }
};

}  // namespace korvel::test
