/*
 * Turns the finished reports of both sides into tables on standard output. For each chosen
 * workload line, Cells looks up the two timings by name and makes ready-to-print texts, which
 * either table then lays out in its own columns. A difference between the sides' check values puts
 * a star on the line and is carried along to the legend, which explains the star only if one was
 * printed. Memory figures and failures follow below.
 */
#include "bench/BenchPrint.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "bench/BenchWorkloads.h"

namespace bench {

namespace {

constexpr int kNameWidth = 36;

std::string Number(const char* format, double value) {
  // Longer text would be cut to 31 characters by snprintf, not written past the buffer.
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// One line's figures at one size: both sides' values (already divided as the table
// wants them) and their ratio; "-" where a side has no timing.
struct TCells {
  std::string Engine = "-";
  std::string Sqlite = "-";
  std::string Ratio = "-";
  std::string Calls = "-";  // the engine's file system calls per operation
  bool Differs = false;  // the sides read or kept different data
};

// `operations` divides the engine's file system calls.
TCells Cells(const TSizeRun& run, std::string_view name, double divisor, const char* format, double operations) {
  TCells cells;
  const TWorkloadTiming* e = run.Engine.Find(name);
  const TWorkloadTiming* s = run.Sqlite.Find(name);
  if (e != nullptr) {
    // The divisor sets the unit: 1.0 leaves milliseconds, operations / 1000 gives microseconds per
    // operation.
    cells.Engine = Number(format, e->Milliseconds / divisor);
    if (e->SystemCalls) {
      cells.Calls = Number("%.2f", static_cast<double>(*e->SystemCalls) / operations);
    }
  }
  if (s != nullptr) {
    cells.Sqlite = Number(format, s->Milliseconds / divisor);
  }
  // The ratio uses the undivided times, as a shared divisor would cancel out. Above 1 the engine
  // was slower: 30 ms against 20 ms prints 1.50. An SQLite time of zero leaves the dash and avoids
  // a division by zero.
  if (e != nullptr && s != nullptr && s->Milliseconds > 0) {
    cells.Ratio = Number("%.2f", e->Milliseconds / s->Milliseconds);
  }
  // A side without a timing is no difference; only two check values can disagree.
  cells.Differs = e != nullptr && s != nullptr && e->Check != s->Check;
  return cells;
}

// A line outside the chosen numbers stays out of the tables even if a side ran and timed it for
// the sake of another line.
bool Chosen(const TSizeRun& run, const workload::TLine& line) {
  return run.Lines.empty() || run.Lines.count(LineNumber(line.Name)) != 0;
}

void PrintName(std::string_view name) {
  // The first star pads the name to the column width. The second bounds the bytes read, which a
  // string_view needs because it may have no closing zero.
  std::printf("%-*.*s", kNameWidth, static_cast<int>(name.size()), name.data());
}

void PrintLegend(bool mismatch) {
  std::printf("one by one: engine exclusive cursor writing its buffers after each operation, "
              "SQLite each statement its own transaction (locking_mode=EXCLUSIVE)\n");
  std::printf("bulk: engine exclusive cursor inside one directory transaction, SQLite inside BEGIN...COMMIT\n");
  std::printf("2-4, 7 and 8 read back: SQLite one transaction each; "
              "9: engine shared cursor, SQLite one transaction per statement (locking_mode=NORMAL)\n");
  std::printf("10-12 dataset: the engine's dataset components, fields read by name; cursor: bare TDataCursor; "
              "SQLite runs the same statements for either line, one transaction each\n");
  // Shifting by 20 bits turns bytes into MiB: 67108864 becomes 64. The figure comes from a
  // default-made TBenchSizes.
  std::printf("cache budget on each side: %d MiB\n", TBenchSizes().CacheBytes >> 20);
  std::printf("calls: the engine's file system calls per operation, counted by its file layer\n");
  if (mismatch) {
    std::printf("* the two sides read or kept different data in this workload\n");
  }
}

// The base is the memory held before the first workload, so the second figure is what the side
// itself added: a peak of 153600 KB over a base of 51200 reads "150.0 MB (100.0 above the data
// set)".
std::string Megabytes(const TSideReport& report, int64_t peakKb) {
  return Number("%.1f", peakKb / 1024.0) + " MB (" + Number("%.1f", (peakKb - report.BaseKb) / 1024.0) +
         " above the data set)";
}

// The storage lines' peaks (1 to 9), each part's own, then the one-by-one process's
// peak once the other lines had run in it too.
void PrintMemory(const char* label, const TSideRun& run, bool ran) {
  if (!ran) {
    return;
  }
  // The strings made by Megabytes are temporaries that live until the whole printf call has ended,
  // so their c_str pointers hold for its length.
  std::printf("%-7s peak resident memory, lines 1-9: one by one and reads %s; bulk %s; "
              "with lines 10-14 after them %.1f MB\n",
              label, Megabytes(run.OneByOne, run.OneByOne.StorageLinesPeakKb()).c_str(),
              Megabytes(run.Bulk, run.Bulk.StorageLinesPeakKb()).c_str(), run.OneByOne.PeakKb / 1024.0);
}

void PrintFailure(const char* label, const TSideRun& run) {
  const std::string failure = run.Failure();
  if (!failure.empty()) {
    std::printf("%-7s stopped: %s\n", label, failure.c_str());
  }
}

void PrintSides(const TSizeRun& run) {
  // The flags in Sides leave out the memory line of a side that was not run. Failures need no
  // flag, since an empty message prints nothing.
  PrintMemory("engine", run.Engine, run.Sides.Engine);
  PrintMemory("SQLite", run.Sqlite, run.Sides.Sqlite);
  PrintFailure("engine", run.Engine);
  PrintFailure("SQLite", run.Sqlite);
}

}  // namespace

void PrintMilliseconds(const TSizeRun& run) {
  std::printf("records %d\n", run.Sizes.Records);
  PrintName("workload");
  std::printf(" %12s %12s %8s %9s\n", "engine ms", "SQLite ms", "ratio", "calls/op");
  bool mismatch = false;
  for (const workload::TLine& line : workload::kAll) {
    if (!Chosen(run, line)) {
      continue;
    }
    // The divisor 1.0 keeps whole times; the operation count serves only the calls column here.
    const TCells cells = Cells(run, line.Name, 1.0, "%.1f", static_cast<double>(line.Operations(run.Sizes)));
    mismatch = mismatch || cells.Differs;
    PrintName(line.Name);
    std::printf(" %12s %12s %8s %9s%s\n", cells.Engine.c_str(), cells.Sqlite.c_str(), cells.Ratio.c_str(),
                cells.Calls.c_str(), cells.Differs ? "  *" : "");
  }
  PrintLegend(mismatch);
  PrintSides(run);
}

// The first run decides which lines are shown for all sizes, so the list must not be empty and the
// runs should share one choice of lines.
void PrintPerOperation(const std::vector<TSizeRun>& runs) {
  std::printf("time per operation in microseconds\n");
  PrintName("records");
  for (const TSizeRun& run : runs) {
    // The width of 33 spans the four columns printed below it: 9 + 9 + 6 + 6 and three spaces.
    std::printf(" | %33d", run.Sizes.Records);
  }
  std::printf("\n");
  PrintName("workload");
  for (size_t i = 0; i < runs.size(); ++i) {
    std::printf(" | %9s %9s %6s %6s", "engine", "SQLite", "ratio", "calls");
  }
  std::printf("\n");
  bool mismatch = false;
  for (const workload::TLine& line : workload::kAll) {
    if (!Chosen(runs.front(), line)) {
      continue;
    }
    PrintName(line.Name);
    // One star at the line's end covers all sizes: it appears if the sides differ at any of them.
    bool differs = false;
    for (const TSizeRun& run : runs) {
      // Milliseconds per operation times 1000: microseconds.
      const double operations = static_cast<double>(line.Operations(run.Sizes));
      // For 20000 operations the divisor is 20, so 50 ms prints as 2.50 microseconds. The calls
      // are divided by the full 20000.
      const TCells cells = Cells(run, line.Name, operations / 1000.0, "%.2f", operations);
      differs = differs || cells.Differs;
      std::printf(" | %9s %9s %6s %6s", cells.Engine.c_str(), cells.Sqlite.c_str(), cells.Ratio.c_str(),
                  cells.Calls.c_str());
    }
    mismatch = mismatch || differs;
    std::printf("%s\n", differs ? "  *" : "");
  }
  std::printf("%.*s\n", static_cast<int>(workload::kOperationLegend.size()), workload::kOperationLegend.data());
  PrintLegend(mismatch);
  for (const TSizeRun& run : runs) {
    std::printf("records %d:\n", run.Sizes.Records);
    PrintSides(run);
  }
}

}  // namespace bench
