#pragma once
// What one side of the benchmark (the engine or SQLite) reports: the time of each
// workload with a check value over what it read or left behind, its resident memory
// and the failure that stopped it, if any. The two sides run in child processes and
// hand their reports back through a pipe as lines of text.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

struct TWorkloadTiming {
  std::string Name;
  double Milliseconds = 0;
  // Equal on both sides when they read the same data (or hold the same records).
  uint64_t Check = 0;
};

struct TSideReport {
  std::vector<TWorkloadTiming> Timings;
  int64_t BaseKb = 0;  // resident memory before the first workload (the data set)
  int64_t PeakKb = 0;  // peak resident memory of the side's process
  // Peak resident memory when the storage lines (1 to 9) were done, before the
  // dataset, text-index and restructure lines ran in the same process; 0 if not marked.
  int64_t StoragePeakKb = 0;
  std::string Failure;
  // Where each timing line goes as soon as it is made (the child's pipe), so that a
  // side that crashes later still hands back what it measured.
  std::function<void(const std::string& line)> Sink;

  // Runs one workload, timing it with a steady clock; the work answers its check value.
  void Measure(std::string_view name, const std::function<uint64_t()>& work);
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

// Resident memory of this process from /proc/self/status ("VmRSS", "VmHWM"), in KB.
int64_t ResidentKb(const char* field);

}  // namespace bench
