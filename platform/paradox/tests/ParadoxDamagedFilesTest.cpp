// Tables from other offices are untrusted: damaged files are refused with the
// layer's error naming the file and the fault, never read past a buffer or followed
// round a loop.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <gtest/gtest.h>

#include "platform/paradox/fuzz/ParadoxDamage.h"

namespace platform {
namespace {

using paradox_fuzz::ApplyDamage;
using paradox_fuzz::MakeSeedTable;
using paradox_fuzz::ReadDamaged;

void PutU16(std::string& file, size_t offset, uint32_t value) {
  file[offset] = static_cast<char>(value & 0xFF);
  file[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void PutU32(std::string& file, size_t offset, uint32_t value) {
  PutU16(file, offset, value & 0xFFFF);
  PutU16(file, offset + 2, value >> 16);
}

uint32_t U16(const std::string& file, size_t offset) {
  return static_cast<unsigned char>(file[offset]) | (uint32_t{static_cast<unsigned char>(file[offset + 1])} << 8);
}

// Where the first record's NOTE blob pointer lies (the seed's first row holds a
// 4097-byte memo, kept in a block of its own).
size_t FirstNotePointer(const std::string& db) {
  const size_t record = U16(db, 2) + 6;
  return record + 8 + 4 + 4 + 17 + 8 + 2 + 4;  // NAME NO AUTO AMOUNT RATE SHORT, NOTE's leader
}

struct DamageCase {
  const char* name;
  void (*damage)(std::string& db, std::string& mb);
  const char* file;
  const char* fault;
};

const DamageCase kDamageCases[] = {
    {"a cut data file", [](std::string& db, std::string&) { db.resize(db.size() - 100); }, "T.DB", "cut short"},
    {"a header cut before its fields", [](std::string& db, std::string&) { db.resize(0x40); }, "T.DB",
     "shorter than a table header"},
    {"a record count past the blocks", [](std::string& db, std::string&) { PutU32(db, 0x06, 13); }, "T.DB",
     "the header counts 13 records, the blocks hold 12"},
    {"a looping block chain", [](std::string& db, std::string&) { PutU16(db, U16(db, 2), 1); }, "T.DB",
     "comes back to block 1"},
    {"a block past the file's blocks", [](std::string& db, std::string&) { PutU16(db, 0x0E, 9); }, "T.DB",
     "block 9 is past"},
    {"no fields", [](std::string& db, std::string&) { PutU16(db, 0x21, 0); }, "T.DB", "0 fields"},
    {"300 fields", [](std::string& db, std::string&) { PutU16(db, 0x21, 300); }, "T.DB", "300 fields"},
    {"a record size that does not match the fields", [](std::string& db, std::string&) { PutU16(db, 0, 20); },
     "T.DB", "does not match the fields"},
    {"a blob pointer past the blob file",
     [](std::string& db, std::string&) { PutU32(db, FirstNotePointer(db), 0x100000 | 0xFF); }, "T.MB",
     "past the end of the file"},
    {"a blob longer than its block",
     [](std::string& db, std::string&) { PutU32(db, FirstNotePointer(db) + 4, 70000); }, "T.MB",
     "differs between the record and its block"},
    {"a cut blob file", [](std::string&, std::string& mb) { mb.resize(4096 + 100); }, "T.MB", "past the end"},
    {"a missing blob file", [](std::string&, std::string& mb) { mb.clear(); }, "T.MB", "missing"},
};

TEST(ParadoxDamagedFiles, EachFaultIsNamedWithItsFile) {
  const ParadoxFileSet seed = MakeSeedTable();
  {
    const std::string_view mb(seed.Mb);
    EXPECT_EQ(ReadParadoxTable(seed.Db, &mb, "T.DB", "T.MB").Rows.size(), 12u) << "the sound seed";
  }
  for (const DamageCase& damageCase : kDamageCases) {
    std::string db = seed.Db;
    std::string mb = seed.Mb;
    damageCase.damage(db, mb);
    const std::string_view mbView(mb);
    try {
      ReadParadoxTable(db, mb.empty() ? nullptr : &mbView, "T.DB", "T.MB");
      ADD_FAILURE() << damageCase.name << ": read";
    } catch (const EDBEngineError& error) {
      const std::string message = error.what();
      EXPECT_EQ(error.ErrorCode(), kDbiFileDamaged) << damageCase.name;
      EXPECT_EQ(message.rfind(std::string(damageCase.file) + ": ", 0), 0u) << damageCase.name << ": " << message;
      EXPECT_NE(message.find(damageCase.fault), std::string::npos) << damageCase.name << ": " << message;
    }
  }
}

// Reads a damaged copy in a child process: it must end normally with rows or the
// layer's error; a crash or a read past a buffer kills it, a loop runs into the alarm.
std::string ReadInChild(const std::string& db, const std::string& mb) {
  const pid_t child = fork();
  if (child == 0) {
    alarm(30);
    _exit(ReadDamaged(db, mb).empty() ? 0 : 3);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::string();
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "an unexpected error (status " + std::to_string(WEXITSTATUS(status)) + ")";
}

TEST(ParadoxDamagedFiles, RandomlyChangedCopiesGiveRowsOrTheError) {
  const ParadoxFileSet seed = MakeSeedTable();
  std::mt19937 random(53);
  for (int copy = 0; copy < 1000; ++copy) {
    std::vector<uint8_t> changes(5 * (1 + random() % 4));
    for (uint8_t& byte : changes) byte = static_cast<uint8_t>(random());
    // Most changes land in the header and the first blocks, where the counts are.
    for (size_t at = 0; at < changes.size(); at += 5) changes[at + 2] &= random() % 2 ? 0x0F : 0x3F;
    const auto [db, mb] = ApplyDamage(seed, changes.data(), changes.size());
    ASSERT_EQ(ReadInChild(db, mb), "") << "copy " << copy;
  }
}

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FuzzCases, SavedParadoxInputsAreReadOrRefused) {
  const ParadoxFileSet seed = MakeSeedTable();
  std::vector<std::filesystem::path> cases;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(FUZZ_CASES_DIR) / "paradox-files"))
    if (entry.is_regular_file() && entry.path().filename() != "README") cases.push_back(entry.path());
  std::sort(cases.begin(), cases.end());
  EXPECT_FALSE(cases.empty());
  for (const auto& path : cases) {
    const std::string input = FileBytes(path);
    const auto [db, mb] = ApplyDamage(seed, reinterpret_cast<const uint8_t*>(input.data()), input.size());
    EXPECT_EQ(ReadDamaged(db, mb), "") << path.filename();
  }
}

}  // namespace
}  // namespace platform
