/*
 * Times workloads, carries the results between processes as text and computes the check values
 * that let two sides be compared. Measure runs a workload, stores its timing and sends it through
 * Sink at once; SetCheck may fill in the check later and send the line again. Parse rebuilds a
 * report from those lines and the tail, letting a later line with the same name win. The hash
 * functions at the end must be fed the same values in the same form by both sides, or equal data
 * would look different.
 */
#include "bench/BenchReport.h"

#include <charconv>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

namespace bench {

void TSideReport::Measure(std::string_view name, const std::function<uint64_t()>& work, bool needed) {
  if (!needed && !Wants(name)) {
    return;
  }
  // The call counter is read before the clock starts and again after it stops, so reading it does
  // not add to the measured time.
  const uint64_t callsBefore = SystemCalls ? SystemCalls() : 0;
  const auto start = std::chrono::steady_clock::now();
  const uint64_t check = work();
  const auto stop = std::chrono::steady_clock::now();
  // The entry is made only once the work has returned: a workload that throws leaves no timing
  // behind.
  Timings.push_back({std::string(name), std::chrono::duration<double, std::milli>(stop - start).count(), check, {}});
  if (SystemCalls) {
    Timings.back().SystemCalls = SystemCalls() - callsBefore;
  }
  if (Sink) {
    Sink(TimingLine(Timings.back()));
  }
}

bool TSideReport::Wants(std::string_view name) const {
  return Lines.empty() || Lines.count(LineNumber(name)) != 0;
}

// A name that did not run is passed over without calling the check function, which may be costly.
// The repeated line replaces the first one in Parse.
void TSideReport::SetCheck(std::string_view name, const std::function<uint64_t()>& check) {
  for (TWorkloadTiming& timing : Timings) {
    if (timing.Name == name) {
      timing.Check = check();
      if (Sink) {
        Sink(TimingLine(timing));
      }
      return;
    }
  }
}

// The pointer leads into Timings, so a later Measure, which may move the entries, can invalidate
// it.
const TWorkloadTiming* TSideReport::Find(std::string_view name) const {
  for (const TWorkloadTiming& timing : Timings) {
    if (timing.Name == name) {
      return &timing;
    }
  }
  return nullptr;
}

// VmHWM is a high-water mark that does not drop when memory is freed, so this must be called
// before further lines raise it.
void TSideReport::MarkStoragePeak() { StoragePeakKb = ResidentKb("VmHWM"); }

// Lines: "T<tab>name<tab>ms<tab>check<tab>system calls" (the calls empty where not
// counted; a line sent again replaces the earlier one), "M<tab>base<tab>peak<tab>storage peak", "F<tab>message".
std::string TSideReport::TimingLine(const TWorkloadTiming& timing) {
  std::ostringstream out;
  // The classic locale keeps out grouping marks and decimal commas, which from_chars in Parse
  // would not read. Seventeen digits are enough for a double to come back exactly.
  out.imbue(std::locale::classic());
  out.precision(17);
  out << "T\t" << timing.Name << '\t' << timing.Milliseconds << '\t' << timing.Check << '\t';
  if (timing.SystemCalls) {
    out << *timing.SystemCalls;
  }
  out << '\n';
  return out.str();
}

std::string TSideReport::TailLines() const {
  std::ostringstream out;
  out << "M\t" << BaseKb << '\t' << PeakKb << '\t' << StoragePeakKb << '\n';
  if (!Failure.empty()) {
    std::string message = Failure;
    // Tabs and line ends separate fields and lines, so inside a message they become spaces:
    // "disk<tab>full" arrives as "disk full".
    for (char& c : message) {
      if (c == '\n' || c == '\t') {
        c = ' ';
      }
    }
    out << "F\t" << message << '\n';
  }
  return out.str();
}

TSideReport TSideReport::Parse(std::string_view text) {
  TSideReport report;
  std::istringstream in{std::string(text)};
  in.imbue(std::locale::classic());
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> parts;
    std::istringstream fields(line);
    std::string part;
    while (std::getline(fields, part, '\t')) {
      parts.push_back(part);
    }
    // Without a call count the line ends in a tab, and getline yields no empty field after it:
    // four parts then, five with a count. Lines with fewer parts are skipped.
    if (parts.size() >= 4 && parts[0] == "T") {
      TWorkloadTiming timing{parts[1], 0, 0, {}};
      // from_chars leaves its target alone when it cannot read a number, so such a field stays 0.
      std::from_chars(parts[2].data(), parts[2].data() + parts[2].size(), timing.Milliseconds);
      std::from_chars(parts[3].data(), parts[3].data() + parts[3].size(), timing.Check);
      uint64_t calls = 0;
      if (parts.size() == 5 && std::from_chars(parts[4].data(), parts[4].data() + parts[4].size(), calls).ec == std::errc()) {
        timing.SystemCalls = calls;
      }
      bool replaced = false;
      for (TWorkloadTiming& earlier : report.Timings) {
        if (earlier.Name == timing.Name) {
          earlier = timing;
          replaced = true;
        }
      }
      if (!replaced) {
        report.Timings.push_back(timing);
      }
    } else if (parts.size() == 4 && parts[0] == "M") {
      report.BaseKb = std::stoll(parts[1]);
      report.PeakKb = std::stoll(parts[2]);
      report.StoragePeakKb = std::stoll(parts[3]);
    } else if (parts.size() >= 2 && parts[0] == "F") {
      // Everything after "F" and its tab is the message.
      report.Failure = line.substr(2);
    }
  }
  return report;
}

// The running value is shifted into each step, so the same values in another order give another
// result.
uint64_t MixCheck(uint64_t check, uint64_t value) {
  check ^= value + 0x9E3779B97F4A7C15ull + (check << 6) + (check >> 2);
  return check;
}

uint64_t TextHash(std::string_view text) {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  // Unsigned bytes keep characters above 127 from being sign-extended, which would flip the hash's
  // upper bits.
  for (unsigned char c : text) {
    hash = (hash ^ c) * 1099511628211ull;
  }
  return hash;
}

uint64_t RecordHash(int64_t key, std::string_view name, double amount, int64_t day) {
  // The amount is hashed by its bit pattern, so nothing is rounded away: two amounts that differ
  // only in the last bit give different hashes.
  uint64_t amountBits = 0;
  std::memcpy(&amountBits, &amount, sizeof amountBits);
  uint64_t hash = MixCheck(0, static_cast<uint64_t>(key));
  hash = MixCheck(hash, TextHash(name));
  hash = MixCheck(hash, amountBits);
  return MixCheck(hash, static_cast<uint64_t>(day));
}

uint64_t DataSetRecordHash(int64_t key, std::string_view name, double amount, std::string_view memo) {
  // The dataset table's record has no day, so a fixed 0 takes its place.
  return MixCheck(RecordHash(key, name, amount, 0), TextHash(memo));
}

int LineNumber(std::string_view name) {
  // Reading stops at the first character that is not a digit; a name that does not start with one
  // gives 0.
  int number = 0;
  std::from_chars(name.data(), name.data() + name.size(), number);
  return number;
}

int64_t ResidentKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    // The colon test accepts only the whole field name, not a longer one that begins alike. From
    // "VmHWM:   5120 kB" stoll skips the blanks and stops before the unit, giving 5120. A missing
    // field or an unreadable file ends in 0.
    if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':') {
      return std::stoll(line.substr(length + 1));
    }
  }
  return 0;
}

}  // namespace bench
