#pragma once
// What one side of the benchmark (the engine or SQLite) reports: the time of each
// workload with a check value over what it read or left behind, its resident memory
// and the failure that stopped it, if any. The two sides run in child processes and
// hand their reports back through a pipe as lines of text.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

struct TWorkloadTiming {
  std::string Name;
  double Milliseconds = 0;
  // Equal on both sides when they read the same data (or hold the same records).
  uint64_t Check = 0;
  // The file system calls the side made during the workload, where it counts them.
  std::optional<uint64_t> SystemCalls;
};

struct TSideReport {
  std::vector<TWorkloadTiming> Timings;
  int64_t BaseKb = 0;  // resident memory before the first workload (the data set)
  int64_t PeakKb = 0;  // peak resident memory of the side's process
  // Peak resident memory when the storage lines (1 to 9) were done, before the
  // dataset, text-index and restructure lines ran in the same process; 0 if not marked.
  int64_t StoragePeakKb = 0;
  std::string Failure;
  // The workload lines chosen by their numbers ("3" chooses every line whose name
  // starts with "3 "); empty chooses all.
  std::set<int> Lines;
  // The side's count of file system calls so far, where it keeps one.
  std::function<uint64_t()> SystemCalls;
  // Where each timing line goes as soon as it is made (the child's pipe), so that a
  // side that crashes later still hands back what it measured.
  std::function<void(const std::string& line)> Sink;

  // Runs one workload, timing it with a steady clock; the work answers its check value.
  // A line that was not chosen is left out, unless `needed` (a later chosen line
  // reads what it writes): then it runs and is timed all the same.
  void Measure(std::string_view name, const std::function<uint64_t()>& work, bool needed = false);
  // The line was chosen.
  bool Wants(std::string_view name) const;
  template <typename... Names>
  bool WantsAny(Names... names) const {
    return (Wants(names) || ...);
  }
  // Sets the check value of a line that ran; the value is made only then.
  void SetCheck(std::string_view name, const std::function<uint64_t()>& check);
  const TWorkloadTiming* Find(std::string_view name) const;
  // Takes the process's peak so far as the storage lines' peak.
  void MarkStoragePeak();
  // The storage lines' peak: the mark, or the whole peak where nothing else ran.
  int64_t StorageLinesPeakKb() const { return StoragePeakKb != 0 ? StoragePeakKb : PeakKb; }

  static std::string TimingLine(const TWorkloadTiming& timing);
  // The memory and failure lines that end a report.
  std::string TailLines() const;
  static TSideReport Parse(std::string_view text);
};

// Check values. Ordered folds for results that come in a defined order, a plain
// sum of record hashes where the order of equal keys may differ between the sides.
uint64_t MixCheck(uint64_t check, uint64_t value);
uint64_t TextHash(std::string_view text);
uint64_t RecordHash(int64_t key, std::string_view name, double amount, int64_t day);
// A record of the dataset table: three fields and the memo.
uint64_t DataSetRecordHash(int64_t key, std::string_view name, double amount, std::string_view memo);

// The number a workload line's name starts with ("12 FindKey, dataset": 12).
int LineNumber(std::string_view name);

// Resident memory of this process from /proc/self/status ("VmRSS", "VmHWM"), in KB.
int64_t ResidentKb(const char* field);

}  // namespace bench
