// The open table's rollback journal on real files: a finished write leaves it cut to
// nothing and the last close leaves none; a journal that a killed writer left is written back by whoever next owns
// the table, before anything of it is read; deleting and renaming a table take care of
// a journal left beside it. Another process writing a journal back keeps the opens of
// the table waiting for that moment, never refused.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>

#include <gtest/gtest.h>

#include "engine/base/EngineErrors.h"
#include "engine/base/FileFaultSeam.h"

#include "engine/storage/TOpenTableDataFile.h"
#include "engine/storage/TableJournalFile.h"
#include "engine/storage/TableLockPositions.h"
#include "engine/storage/tests/DataFileFixture.h"
#include "engine/storage/tests/TableTestFixture.h"

using namespace korvel;
using namespace korvel::test;

namespace {

using Snapshot = std::map<std::string, std::string>;

class TableJournalTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    SetTableFilesFactory(nullptr);
    TTableDefinition definition;
    definition.Fields = {korvel::testing::Field(1, "NAME", edtString, 0, 10, 11, 9),
                         korvel::testing::Field(2, "NOTE", edtBlob, edsMemo, 0, 10, 20)};
    TDataTable* table = nullptr;
    EXPECT_EQ(directory->CreateTable("Names", false, false, definition, table), 0);
    EXPECT_EQ(directory->CloseTable(table, false, true, false), 0);
  }

  static TDataFile& DataOf(TDataTable& table) { return dynamic_cast<TOpenTableDataFile&>(table.DataFile()).File(); }

  // A new record holding `text`, left dirty in the record cache.
  static void NewRecord(TDataTable& table, const std::string& text) {
    TRecord* record = DataOf(table).NewSlot(nullptr);
    record->Data[9] = 1;
    std::memcpy(&record->Data[10], text.data(), text.size());
    record->MarkDirty();
    DataOf(table).ReleaseRecord(record);
  }
  static void Append(TDataTable& table, const std::string& text) {
    table.BeginWrite();
    NewRecord(table, text);
    table.FlushBuffers({.DataHeader = true});
    table.EndWrite();
  }

  Snapshot Files(bool withJournal) const {
    Snapshot files;
    for (const char* name : {"Names.DAT", "Names.IDX", "Names.BLB"}) files[name] = folder.ReadText(name);
    if (withJournal) files["Names.JNL"] = folder.ReadText("Names.JNL");
    return files;
  }
  void PutBack(const Snapshot& files) const {
    for (const auto& [name, bytes] : files) folder.WriteText(name, bytes);
  }

  // The files after one finished append (`finished`) and as a writer killed in the
  // middle of a second append leaves them, journal included (`killed`): the record
  // reached the data file, the header did not. The table is closed again.
  void KillInSecondAppend(Snapshot& finished, Snapshot& killed) {
    TDataTable* table = OpenTable("Names");
    Append(*table, "one");
    finished = Files(false);
    table->BeginWrite();
    NewRecord(*table, "two");
    // A record written outside the flush, as a full cache gives one up.
    DataOf(*table).FlushRecords();
    EXPECT_TRUE(FileExists("Names.JNL"));
    killed = Files(true);
    EXPECT_NE(killed["Names.DAT"], finished["Names.DAT"]);
    // The write that ends without its flush is put back before the lock is given up.
    table->EndWrite();
    EXPECT_FALSE(JournalStarted(folder.Linux("Names.JNL")));
    EXPECT_EQ(Files(false), finished);
    EXPECT_EQ(directory->CloseTable(table, false, true, false), 0);
  }
};

TEST_F(TableJournalTest, AFinishedWriteCutsTheJournalAndACleanCloseLeavesNone) {
  TDataTable* table = OpenTable("Names");
  Append(*table, "one");
  EXPECT_FALSE(JournalStarted(folder.Linux("Names.JNL")));
  EXPECT_EQ(DataOf(*table).RecordCount(), 1);
  table->BeginWrite();
  NewRecord(*table, "two");
  DataOf(*table).FlushRecords();
  EXPECT_TRUE(JournalStarted(folder.Linux("Names.JNL")));
  table->FlushBuffers({.DataHeader = true});
  EXPECT_FALSE(JournalStarted(folder.Linux("Names.JNL")));
  table->EndWrite();
  EXPECT_EQ(directory->CloseTable(table, false, true, false), 0);
  EXPECT_FALSE(FileExists("Names.JNL"));

  TDataTable* exclusive = OpenTable("Names", nullptr, true);
  NewRecord(*exclusive, "three");
  exclusive->FlushChangedFiles(true, false, false);
  EXPECT_FALSE(JournalStarted(folder.Linux("Names.JNL")));
  EXPECT_EQ(directory->CloseTable(exclusive, false, true, false), 0);
  EXPECT_FALSE(FileExists("Names.JNL"));
  TDataTable* reopened = OpenTable("Names");
  EXPECT_EQ(DataOf(*reopened).RecordCount(), 3);
}

TEST_F(TableJournalTest, AKilledWritersJournalIsWrittenBackByTheNextOwner) {
  Snapshot finished, killed;
  KillInSecondAppend(finished, killed);
  struct Case {
    const char* what;
    std::function<TDataTable*()> own;
  };
  TDataSession* other = nullptr;
  const std::vector<Case> cases = {
      {"exclusive open", [&] { return OpenTable("Names", nullptr, true); }},
      {"first shared open", [&] { return OpenTable("Names"); }},
      {"write lock of a table open since before the kill",
       [&] {
         other = CreateSession();
         TDataDirectory* dir = other->OpenDirectory("Other", folder.Win(""), false);
         TDataTable* table = OpenTable("Names", dir);
         PutBack(killed);
         EXPECT_TRUE(table->BeginWrite());
         table->EndWrite();
         return table;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutBack(killed);
    TDataTable* table = c.own();
    EXPECT_FALSE(JournalStarted(folder.Linux("Names.JNL")));
    EXPECT_EQ(Files(false), finished);
    EXPECT_EQ(DataOf(*table).RecordCount(), 1);
    if (other) {
      FreeSession(other);
      other = nullptr;
    } else {
      EXPECT_EQ(directory->CloseTable(table, false, true, false), 0);
    }
    EXPECT_FALSE(FileExists("Names.JNL"));
  }
}

// Two writers of one table take turns. What a writer's journal knows of the files from
// its own earlier write is forgotten once the other has written: its next write, failed
// at each of its write steps in turn, is put back as the other writer left the files.
TEST_F(TableJournalTest, AWriteFollowingAnotherWritersIsPutBackAsTheOtherLeftTheFiles) {
  const Snapshot empty = Files(false);
  TDataSession* other = CreateSession();
  TDataDirectory* otherDirectory = other->OpenDirectory("Other", folder.Win(""), false);
  uint64_t steps = 0;
  for (uint64_t step = 0; step == 0 || step <= steps; ++step) {
    SCOPED_TRACE(step);
    PutBack(empty);
    TDataTable* first = OpenTable("Names");
    TDataTable* second = OpenTable("Names", otherDirectory);
    Append(*first, "one");
    Append(*second, "two");
    const Snapshot afterSecond = Files(false);
    first->BeginWrite();
    NewRecord(*first, "three");
    {
      TFileFaultScope fault({.Step = step, .Kinds = static_cast<uint8_t>(TFileStep::Write)});
      if (step == 0) {
        first->FlushBuffers({.DataHeader = true});
        steps = FileStepsCounted();
      } else {
        EXPECT_THROW(first->FlushBuffers({.DataHeader = true}), EKORVELEngineError);
      }
    }
    first->EndWrite();
    if (step > 0) {
      EXPECT_EQ(Files(false), afterSecond);
    }
    EXPECT_EQ(directory->CloseTable(first, false, true, false), 0);
    EXPECT_EQ(otherDirectory->CloseTable(second, false, true, false), 0);
  }
  EXPECT_GE(steps, 3u);
  FreeSession(other);
}

TEST_F(TableJournalTest, AJournalTornBeforeItsChecksumLeavesTheFilesAlone) {
  Snapshot finished, killed;
  KillInSecondAppend(finished, killed);
  // The kill came while the journal was being written: the table files were not
  // touched yet.
  Snapshot torn = finished;
  torn["Names.JNL"] = killed["Names.JNL"].substr(0, killed["Names.JNL"].size() - 3);
  PutBack(torn);
  TDataTable* table = OpenTable("Names", nullptr, true);
  EXPECT_FALSE(FileExists("Names.JNL"));
  EXPECT_EQ(Files(false), finished);
  EXPECT_EQ(DataOf(*table).RecordCount(), 1);
}

TEST_F(TableJournalTest, DeletingOrRenamingATableTakesItsJournalAlong) {
  Snapshot finished, killed;
  KillInSecondAppend(finished, killed);
  PutBack(killed);
  EXPECT_EQ(directory->RenameTable("Names", "Moved", false, false), 0);
  EXPECT_FALSE(FileExists("Names.JNL"));
  EXPECT_FALSE(FileExists("Moved.JNL"));
  EXPECT_EQ(folder.ReadText("Moved.DAT"), finished["Names.DAT"]);

  folder.WriteText("Moved.JNL", killed["Names.JNL"]);
  EXPECT_EQ(directory->DeleteTable("Moved", false), 0);
  EXPECT_FALSE(FileExists("Moved.JNL"));
  EXPECT_FALSE(FileExists("Moved.DAT"));
}

// A first open in another process that writes back a killed writer's journal holds the
// table alone for that moment: a shared open meanwhile waits for it and then opens the
// table as written back. A table another process holds exclusively still refuses a
// shared open, at once.
TEST_F(TableJournalTest, ASharedOpenWaitsForAnotherProcessWritingBackAJournal) {
  Snapshot finished, killed;
  KillInSecondAppend(finished, killed);
  struct Case {
    const char* what;
    // What the child does; it stops in the middle of it.
    std::function<int32_t(TDataTable*&)> child;
    int32_t result;
    size_t waits;
  };
  const std::vector<Case> cases = {
      {"first open writing back the journal",
       [&](TDataTable*& table) {
         ArmFileFaults({.Step = 1, .Kinds = static_cast<uint8_t>(TFileStep::Read), .Action = TFileFaultAction::Pause});
         return directory->OpenTable("Names", false, false, false, false, false, false, table);
       },
       0, 1},
      {"exclusive open",
       [&](TDataTable*& table) {
         const int32_t result = directory->OpenTable("Names", true, false, false, false, false, false, table);
         ::raise(SIGSTOP);
         return result;
       },
       -static_cast<int32_t>(KORVEL_OSEACCES), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutBack(killed);
    const pid_t child = ::fork();
    if (child == 0) {
      TDataTable* table = nullptr;
      ::_exit(c.child(table) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status));
    // A wait lets the child go on and end.
    bool childEnded = false;
    onWait = [&] {
      ::kill(child, SIGCONT);
      childEnded = ::waitpid(child, &status, 0) == child;
    };
    waits.clear();
    TDataTable* table = nullptr;
    int32_t result = 0;
    try {
      result = directory->OpenTable("Names", false, false, false, false, false, false, table);
    } catch (const EKORVELEngineError& error) {
      result = -static_cast<int32_t>(error.ErrorCode);
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(waits.size(), c.waits);
    onWait = nullptr;
    if (childEnded) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    } else {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
    }
    if (c.result == 0) {
      EXPECT_EQ(DataOf(*table).RecordCount(), 1);
      EXPECT_EQ(directory->CloseTable(table, false, true, false), 0);
    }
    EXPECT_EQ(Files(false), finished);
    EXPECT_FALSE(FileExists("Names.JNL"));
  }
}

}  // namespace

namespace {

// A left journal that cannot be written back at the table's first open refuses the
// open, naming the journal, and leaves the files and the journal as they were: the
// open would read the interrupted write half done. Once the cause is gone, the next
// open writes the journal back.
TEST_F(TableJournalTest, ALeftJournalThatCannotBeWrittenBackRefusesTheOpen) {
  Snapshot finished, killed;
  KillInSecondAppend(finished, killed);
  struct Case {
    const char* what;
    bool gateTakenShared;  // by another process, as a shared open passing the gate does
    bool writeFails;       // the write back's first write (here: the data file's length)
    uint16_t code;
  };
  const Case cases[] = {
      {"gate held by another process", true, false, KORVEL_LOCKTIMEOUT},
      {"write back failing", false, true, KORVEL_WRITEERR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutBack(killed);
    pid_t child = -1;
    if (c.gateTakenShared) {
      child = ::fork();
      if (child == 0) {
        const int fd = ::open(folder.Linux("Names.DAT").c_str(), O_RDONLY | O_CLOEXEC);
        struct flock gate = {};
        gate.l_type = F_RDLCK;
        gate.l_whence = SEEK_SET;
        gate.l_start = kOpenGateByte;
        gate.l_len = 1;
        if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &gate) != 0) ::_exit(1);
        ::raise(SIGSTOP);
        ::_exit(0);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
      ASSERT_TRUE(WIFSTOPPED(status));
    }
    TDataTable* table = nullptr;
    uint16_t code = 0;
    {
      TFileFaultScope fault({.Step = c.writeFails ? 1u : 0u, .Kinds = static_cast<uint8_t>(TFileStep::Write)});
      code = RaisedCode([&] { directory->OpenTable("Names", false, false, false, false, false, false, table); });
    }
    const std::string named = GetErrorContext(kContextTable);
    if (child > 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
    EXPECT_EQ(code, c.code);
    EXPECT_NE(named.find("Names.JNL"), std::string::npos) << named;
    EXPECT_TRUE(Files(true) == killed);  // unprinted: the files are long
    TDataTable* reopened = OpenTable("Names");
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(DataOf(*reopened).RecordCount(), 1);
    EXPECT_EQ(directory->CloseTable(reopened, false, true, false), 0);
    EXPECT_TRUE(Files(false) == finished);
    EXPECT_FALSE(FileExists("Names.JNL"));
  }
}

}  // namespace
