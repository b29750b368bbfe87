/*
 * Checks the process-wide list behind the file handlers, which gives handlers of one path a shared
 * file object and decides who may open, create, rename, delete or lock it. Calls made on the list
 * itself return a negated error code, while the same failures raise the positive code through a
 * handler. Disk and in-memory files follow the same sharing rules but live apart, even under one
 * path, and differ in how long they last: a disk object leaves the list with its last close, an
 * in-memory one stays until deleted unless temporary.
 */
#include "engine/base/TFileList.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "engine/base/EngineErrors.h"
#include "engine/base/tests/FileLayerFixture.h"
#include "platform/tests/ChildProcess.h"

using namespace korvel;

namespace {
using TFileListTest = FileLayerTest;
}

TEST_F(TFileListTest, EverySpellingOfAPathSharesOneFileObject) {
  for (bool inMemory : {false, true}) {
    SCOPED_TRACE(inMemory ? "in memory" : "on disk");
    Created("Tb.DAT", inMemory, "0123456789").Close();
    TFileHandler& first = Handler("Tb.DAT", inMemory);
    first.Open();
    std::string folder = Win("");
    for (const std::string& spelling : {folder + "tb.dat", folder + "TB.DAT", "  " + folder + "tB.dAt  "}) {
      TFileHandler& other = Handler("", inMemory);
      other.Path = spelling;
      other.Open();
      EXPECT_EQ(other.File, first.File) << spelling;
      EXPECT_NE(other.HandleId, first.HandleId);
    }
    // The first handler plus three spellings make four opens of one object.
    EXPECT_EQ(first.File->OpenCount(), 4);
    EXPECT_EQ(ProcessFileList().Count(), 1u);
    first.Close();
    EXPECT_EQ(ReadAll(*handlers_.back()), "0123456789");  // closing one leaves the others working
    handlers_.clear();
  }
  EXPECT_EQ(ProcessFileList().Count(), 1u);  // the in-memory file stays; the disk file is gone
}

// An in-memory temporary file is gone at its first close, unlike a disk one, which survives the
// close after its creation.
TEST_F(TFileListTest, InMemoryFileOutlivesItsLastCloseUnlessTemporary) {
  struct Case {
    bool temporary;
    bool survives;
  } cases[] = {{false, true}, {true, false}};
  for (const Case& c : cases) {
    TFileHandler& h = Handler("mem.dat", true);
    h.Temporary = c.temporary;
    h.CreateNew();
    h.Write(0, "kept", 4);
    h.Close();
    TFileHandler& again = Handler("MEM.DAT", true);
    EXPECT_EQ(again.Exists(), c.survives);
    if (c.survives) {
      again.Open();
      EXPECT_EQ(ReadAll(again), "kept");
      again.Close();
      again.Delete();
    } else {
      EXPECT_EQ(RaisedCode([&] { again.Open(); }), KORVEL_OSENOENT);
    }
    EXPECT_FALSE(again.Exists());
  }
  EXPECT_EQ(ProcessFileList().Count(), 0u);
}

TEST_F(TFileListTest, InMemoryPathNeverCreatedIsNotFound) {
  TFileList& list = ProcessFileList();
  TAbstractFile* file = nullptr;
  bool roAttribute = false, ro = false;
  EXPECT_EQ(list.OpenFile(Win("none.dat"), true, file, roAttribute, ro, false, false), -KORVEL_OSENOENT);
  EXPECT_EQ(list.DeleteFile(Win("none.dat"), true), -KORVEL_OSENOENT);
  EXPECT_EQ(list.RenameFile(Win("none.dat"), true, Win("other.dat")), -KORVEL_OSENOENT);
  EXPECT_EQ(list.CloseFile(nullptr, true, 1), -KORVEL_OSENOENT);
  // An in-memory file and a disk file of one path are two files.
  WriteText("disk.dat", "x");
  EXPECT_TRUE(list.FileExists(Win("disk.dat"), false));
  EXPECT_FALSE(list.FileExists(Win("disk.dat"), true));
}

TEST_F(TFileListTest, ExclusiveUseAndOpenFilesAreRefused) {
  // Two opens go together only if neither is exclusive; the order of the two makes no difference.
  struct Case {
    bool firstExclusive, secondExclusive;
    bool secondOpens;
  } cases[] = {{false, false, true}, {false, true, false}, {true, false, false}, {true, true, false}};
  for (bool inMemory : {false, true}) {
    Created("ex.dat", inMemory).Close();
    for (const Case& c : cases) {
      ClearLastError();  // an earlier test may have left a failure's context behind
      TFileHandler& first = Handler("ex.dat", inMemory);
      first.Exclusive = c.firstExclusive;
      first.Open();
      TFileHandler& second = Handler("ex.dat", inMemory);
      second.Exclusive = c.secondExclusive;
      EXPECT_EQ(RaisedCode([&] { second.Open(); }), c.secondOpens ? 0 : KORVEL_OSEACCES)
          << inMemory << c.firstExclusive << c.secondExclusive;
      // A refused open records the path as error context; a successful one must leave it empty.
      EXPECT_EQ(GetErrorContext(kContextTable), c.secondOpens ? "" : Win("ex.dat"));
      ClearLastError();
      TFileList& list = ProcessFileList();
      TAbstractFile* file = nullptr;
      // The first handler still has the file open, so these are refused whether or not the second
      // got in.
      EXPECT_EQ(list.CreateFile(Win("ex.dat"), inMemory, false, file), -KORVEL_OSEACCES);
      EXPECT_EQ(list.DeleteFile(Win("ex.dat"), inMemory), -KORVEL_OSEACCES);
      EXPECT_EQ(list.RenameFile(Win("ex.dat"), inMemory, Win("new.dat")), -KORVEL_OSEACCES);
      handlers_.clear();
    }
  }
}

// Root passes the permission check of the system, so read-only has to be derived from the file's
// mode, not from a failed open for writing.
TEST_F(TFileListTest, ReadOnlyFileOpensForReadingOnlyAlsoForRoot) {
  WriteText("ro.dat", "abc");
  ::chmod(Linux("ro.dat").c_str(), 0444);
  TFileHandler& h = Handler("ro.dat");
  h.Open();
  EXPECT_TRUE(h.ReadOnly);
  EXPECT_TRUE(h.ReadOnlyAttribute);
  EXPECT_EQ(ReadAll(h), "abc");
  // The write must fail before a byte reaches the disk.
  EXPECT_EQ(RaisedCode([&] { h.Write(3, "d", 1); }), KORVEL_WRITEERR);
  EXPECT_EQ(ReadText("ro.dat"), "abc");

  WriteText("rw.dat", "abc");
  TFileHandler& w = Handler("rw.dat");
  w.Open();
  EXPECT_FALSE(w.ReadOnly);
  EXPECT_FALSE(w.ReadOnlyAttribute);
}

TEST_F(TFileListTest, FailedOpenOrCreateLeavesNothingInTheList) {
  TFileList& list = ProcessFileList();
  TAbstractFile* file = nullptr;
  bool roAttribute = false, ro = false;
  EXPECT_EQ(list.OpenFile(Win("missing.dat"), false, file, roAttribute, ro, false, false), -KORVEL_OSENOENT);
  EXPECT_EQ(list.CreateFile(Win("no\\such\\folder.dat"), false, false, file), -KORVEL_OSENOENT);
  // An entry left by a failed open would keep the path in the list with no handler to close it.
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_FALSE(list.FileExists(Win("missing.dat"), false));
  EXPECT_FALSE(list.FileExists(Win(""), false));  // a folder is no file
}

TEST_F(TFileListTest, RenameAndDeleteOfClosedFiles) {
  for (bool inMemory : {false, true}) {
    SCOPED_TRACE(inMemory ? "in memory" : "on disk");
    Created("a.dat", inMemory, "A").Close();
    Created("b.dat", inMemory, "B").Close();
    TFileHandler& a = Handler("a.dat", inMemory);
    EXPECT_EQ(RaisedCode([&] { a.Rename(Win("B.DAT")); }), KORVEL_OSUNKNOWN);  // the target exists
    // The refused rename left the file at its old path, so this one works; it also updates Path,
    // which the later Open uses.
    a.Rename(Win("c.dat"));
    EXPECT_EQ(a.Path, Win("c.dat"));
    EXPECT_FALSE(Handler("a.dat", inMemory).Exists());
    a.Open();
    EXPECT_EQ(ReadAll(a), "A");
    a.Close();
    a.Delete();
    EXPECT_FALSE(a.Exists());
    EXPECT_EQ(RaisedCode([&] { a.Delete(); }), KORVEL_OSENOENT);
    Handler("b.dat", inMemory).Delete();
  }
  EXPECT_EQ(ProcessFileList().Count(), 0u);
}

// A temporary result table is created, closed and opened again before it is used;
// a temporary index file is created and later closed and deleted by its table.
TEST_F(TFileListTest, TemporaryDiskFileOutlivesItsCreationAndVanishesAfterATemporaryOpen) {
  TFileHandler& h = Handler("sort.tmp");
  h.Temporary = true;
  h.CreateNew();
  h.Write(0, "run", 3);
  EXPECT_EQ(ReadText("sort.tmp"), "run");
  // The close after CreateNew keeps the file; the one after Open below removes it.
  h.Close();
  ASSERT_TRUE(Handler("sort.tmp").Exists());
  h.Open();
  EXPECT_EQ(ReadAll(h), "run");
  h.Close();
  EXPECT_FALSE(Handler("sort.tmp").Exists());

  TFileHandler& index = Handler("index.tmp");
  index.Temporary = true;
  index.CreateNew();
  index.Close();
  EXPECT_EQ(RaisedCode([&] { index.Delete(); }), 0);
  EXPECT_FALSE(index.Exists());
}

TEST_F(TFileListTest, AnotherProcessesExclusiveUseAndLocksAreRefused) {
  WriteText("shared.dat", "data");
  const std::string path = Win("shared.dat");
  auto childOpens = [&](bool exclusive) {
    // exclusive is captured by value because it is a parameter of the outer lambda and gone once
    // that returns; path outlives the child.
    return [&, exclusive] {
      // The child starts its own file list: what it inherited belongs to the parent.
      FinalizeFileList();
      InitializeFileList();
      // Never deleted, so the child keeps its open and its lock until it ends.
      TFileHandler* h = new TFileHandler();
      h->Path = path;
      h->Exclusive = exclusive;
      h->Open();
      // The shared child also locks one byte; the exclusive one needs no lock to keep the parent
      // out.
      return exclusive || h->LockRange(true, 1, 0xFFFF1234);  // a reader byte
    };
  };
  {
    platform::ChildProcess child(childOpens(true));
    ASSERT_TRUE(child.Ready());
    TFileHandler& h = Handler("shared.dat");
    EXPECT_EQ(RaisedCode([&] { h.Open(); }), KORVEL_OSEACCES);
    EXPECT_EQ(ProcessFileList().Count(), 0u);
  }
  {
    platform::ChildProcess child(childOpens(false));
    ASSERT_TRUE(child.Ready());
    TFileHandler& h = Handler("shared.dat");
    h.Open();
    EXPECT_FALSE(h.LockRange(true, 1, 0xFFFF1234));
    // 65536 bytes from 0xFFFEFFFF reach 0xFFFFFFFE. They include the child's byte 0xFFFF1234, so
    // the lock fails, but not 0xFFFFFFFF, so the next one succeeds.
    EXPECT_FALSE(h.LockRange(true, 65536, 0xFFFEFFFF));  // the writer range
    EXPECT_TRUE(h.LockRange(true, 1, 0xFFFFFFFF));
    EXPECT_EQ(child.Finish(), 0);
    // The child's lock went with the child.
    EXPECT_TRUE(h.LockRange(true, 65536, 0xFFFEFFFF));
  }
}

TEST_F(TFileListTest, TwoHandlersOfOneProcessExcludeEachOthersLocks) {
  for (bool inMemory : {false, true}) {
    SCOPED_TRACE(inMemory ? "in memory" : "on disk");
    TFileHandler& a = Created("lk.dat", inMemory);
    TFileHandler& b = Handler("lk.dat", inMemory);
    // Creation holds the file alone; reopening shares it.
    a.Close();
    a.Open();
    b.Open();
    ASSERT_TRUE(a.LockRange(true, 1, 0xFFFF0001));
    EXPECT_FALSE(b.LockRange(true, 65536, 0xFFFEFFFF));
    EXPECT_FALSE(a.LockRange(true, 1, 0xFFFF0001));  // no owner: the holder is refused too
    // The byte next to the other handler's lock is free.
    EXPECT_TRUE(b.LockRange(true, 1, 0xFFFF0002));
    // An unlock has to match a lock the handler took: these two bytes span 0xFFFF0001, held by the
    // other handler, and its own 0xFFFF0002.
    EXPECT_FALSE(b.LockRange(false, 2, 0xFFFF0001));
    EXPECT_TRUE(b.LockRange(false, 1, 0xFFFF0002));
    EXPECT_TRUE(a.LockRange(false, 1, 0xFFFF0001));
    // Both single bytes are released, so the whole range is free again.
    EXPECT_TRUE(b.LockRange(true, 65536, 0xFFFEFFFF));
    handlers_.clear();
    if (inMemory) Handler("lk.dat", true).Delete();
  }
}
