#include "bench/BenchRun.h"

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

#include "bench/BenchData.h"
#include "bench/BenchWorkloads.h"
#include "bench/EngineSide.h"
#include "bench/SideProcess.h"
#include "bench/SqliteSide.h"

namespace bench {

namespace {

// A fresh folder for the run's files under $TMPDIR (or /tmp), removed at the end.
class TRunFolder {
 public:
  TRunFolder() {
    const char* tmp = ::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/korvelbenchXXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot make a folder from " + pattern);
    }
    path_ = pattern;
  }
  ~TRunFolder() { Remove(path_); }
  TRunFolder(const TRunFolder&) = delete;
  TRunFolder& operator=(const TRunFolder&) = delete;

  // A new sub-folder for one part of one side.
  std::string Part(const char* name) const {
    const std::string path = path_ + "/" + name;
    std::filesystem::create_directory(path);
    return path;
  }

  static void Remove(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }

 private:
  std::string path_;
};

using TSide = std::function<void(const std::string& folder, TRunPart part, TSideReport& report)>;

// Each part in a child of its own, on files that go before the next part starts, so
// that the largest runs need the disk of one part at a time.
TSideRun RunBothParts(const TRunFolder& folder, const std::string& name, const std::set<int>& lines,
                      const TSide& side) {
  TSideRun run;
  for (TRunPart part : {TRunPart::OneByOne, TRunPart::Bulk}) {
    const std::string path = folder.Part((name + (part == TRunPart::OneByOne ? "-one-by-one" : "-bulk")).c_str());
    TSideReport report = RunSideInChild([&](TSideReport& into) {
      into.Lines = lines;
      side(path, part, into);
    });
    TRunFolder::Remove(path);
    (part == TRunPart::OneByOne ? run.OneByOne : run.Bulk) = std::move(report);
  }
  return run;
}

}  // namespace

const TWorkloadTiming* TSideRun::Find(std::string_view name) const {
  const TWorkloadTiming* timing = OneByOne.Find(name);
  return timing != nullptr ? timing : Bulk.Find(name);
}

std::string TSideRun::Failure() const {
  if (OneByOne.Failure.empty() || Bulk.Failure.empty()) {
    return OneByOne.Failure + Bulk.Failure;
  }
  return OneByOne.Failure + "; " + Bulk.Failure;
}

TSizeRun RunSize(int32_t records, TSideChoice sides, const std::set<int>& lines) {
  TSizeRun run;
  run.Sizes = ScaledSizes(records);
  run.Sides = sides;
  run.Lines = lines;
  const TBenchData data(run.Sizes);
  TRunFolder folder;
  if (sides.Engine) {
    run.Engine = RunBothParts(folder, "engine", lines, [&](const std::string& path, TRunPart part, TSideReport& report) {
      RunEngineSide(data, path, part, report);
    });
  }
  if (sides.Sqlite) {
    run.Sqlite = RunBothParts(folder, "sqlite", lines, [&](const std::string& path, TRunPart part, TSideReport& report) {
      RunSqliteSide(data, path, part, report);
    });
  }
  return run;
}

}  // namespace bench
