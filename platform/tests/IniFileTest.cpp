/*
 * Exercises an INI store through files in a temporary folder: raw text is written and loaded, the
 * store is queried or edited in memory, and the saved bytes are compared with the expected ones.
 * Edits stay in memory until Save, with Modified telling whether any are pending, so the tests
 * look at that flag after refused edits as well as accepted ones. Names match without ASCII case,
 * which is why lookups here are often spelled differently from the text.
 */
#include "platform/settings/IniFile.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"

using namespace platform;

namespace {

using Names = std::vector<std::string>;

class IniFileTest : public ::testing::Test {
 protected:
  // Uses EXPECT because a gtest ASSERT cannot leave a function that returns a value; a failed load
  // is reported and the test goes on. A second call in one test would overwrite the same file.
  IniFile Loaded(const std::string& text) {
    folder.WriteText("store.ini", text);
    IniFile ini(folder.Win("store.ini"));
    EXPECT_TRUE(ini.Load());
    return ini;
  }
  TempTestFolder folder;
};

TEST_F(IniFileTest, ReadsKeysAndSectionsWithoutCaseOfNames) {
  const IniFile ini = Loaded(
      "; installation\r\n"
      "orphan=before any section\r\n"
      "[Login]\r\n"
      "  Name =  ccc  \r\n"
      "Empty=\n"
      "; Hidden=no\r\n"
      "[ Paths ]\n"
      "Music=music\\bg.mid\n"
      "Music=second\n"
      "NoValue\n");
  EXPECT_EQ(ini.ReadSections(), (Names{"Login", "Paths"}));
  EXPECT_EQ(ini.ReadSection("login"), (Names{"Name", "Empty"}));
  EXPECT_EQ(ini.ReadString("LOGIN", "name", "x"), "ccc");
  EXPECT_TRUE(ini.ValueExists("Login", "Empty"));
  // The default stands in for a missing key, not for an empty value: "Empty=" gives "" and not
  // "x".
  EXPECT_EQ(ini.ReadString("Login", "Empty", "x"), "");
  EXPECT_EQ(ini.ReadString("Login", "Hidden", "none"), "none");
  EXPECT_EQ(ini.ReadString("Paths", "Music", ""), "music\\bg.mid");  // the first of two
  EXPECT_FALSE(ini.ValueExists("Paths", "NoValue"));
  EXPECT_FALSE(ini.ValueExists("Login", "orphan"));
  EXPECT_TRUE(ini.SectionExists("PATHS"));
  EXPECT_FALSE(ini.SectionExists("Other"));
  EXPECT_FALSE(ini.Modified());
}

TEST_F(IniFileTest, GbkNamesFoldOnlyAsciiLetters) {
  // 81 41 and 81 61 are two characters whose trail bytes look like "A" and "a".
  const std::string upper("\x81\x41", 2), lower("\x81\x61", 2);
  IniFile ini = Loaded("[" + Gbk("设置") + "]\r\n" + upper + "=1\r\n");
  EXPECT_EQ(ini.ReadString(Gbk("设置"), upper, ""), "1");
  EXPECT_FALSE(ini.ValueExists(Gbk("设置"), lower));
  ASSERT_TRUE(ini.WriteString(Gbk("设置"), lower, Gbk("值\xFF")));
  // Folding the trail byte 61 to 41 would make both names one key, and the write above would have
  // replaced this 1.
  EXPECT_EQ(ini.ReadString(Gbk("设置"), upper, ""), "1");
  EXPECT_EQ(ini.ReadString(Gbk("设置"), lower, ""), Gbk("值\xFF"));
}

TEST_F(IniFileTest, WritesChangeOnlyTheirLines) {
  IniFile ini = Loaded(
      "; kept comment\n"
      "[A]\n"
      "one = 1\n"
      "\n"
      "[B]\n"
      "two=2\n");
  // The key keeps the file's spelling and loses the blanks round "=": "one = 1" becomes "one=uno".
  ASSERT_TRUE(ini.WriteString("a", "ONE", "uno"));
  // A new key goes after the section's last key, before the blank line that sets off [B].
  ASSERT_TRUE(ini.WriteString("A", "three", "3"));
  ASSERT_TRUE(ini.WriteString("C", "four", " 4 "));
  EXPECT_TRUE(ini.Modified());
  ASSERT_TRUE(ini.Save());
  EXPECT_FALSE(ini.Modified());
  EXPECT_EQ(folder.ReadText("store.ini"),
            "; kept comment\r\n"
            "[A]\r\n"
            "one=uno\r\n"
            "three=3\r\n"
            "\r\n"
            "[B]\r\n"
            "two=2\r\n"
            "\r\n"
            "[C]\r\n"
            "four= 4 \r\n");
  IniFile again(folder.Win("STORE.INI"));
  ASSERT_TRUE(again.Load());
  // The blanks were saved as given, " 4 ", and are trimmed on reading.
  EXPECT_EQ(again.ReadString("C", "four", ""), "4");
}

TEST_F(IniFileTest, DeleteKeyRemovesOnlyThatKeyOfThatSection) {
  IniFile ini = Loaded(
      "[PATH]\n"
      "DB_PATH=D:\\X\n"
      "keep=1\n"
      "db_path = again\n"
      "[Other]\n"
      "DB_PATH=stays\n");
  EXPECT_FALSE(ini.DeleteKey("PATH", "absent"));
  EXPECT_FALSE(ini.Modified());
  // Both DB_PATH and db_path go; with one left, a read would still find the key.
  EXPECT_TRUE(ini.DeleteKey("path", "DB_Path"));
  EXPECT_TRUE(ini.Modified());
  ASSERT_TRUE(ini.Save());
  EXPECT_EQ(folder.ReadText("store.ini"),
            "[PATH]\r\n"
            "keep=1\r\n"
            "[Other]\r\n"
            "DB_PATH=stays\r\n");
}

TEST_F(IniFileTest, SectionsAreAddedEmptyAndErasedWithTheirLinesOnly) {
  IniFile ini = Loaded(
      "top=1\n"
      "[A]\n"
      "x=1\n"
      "; about A\n"
      "[a\\sub]\n"
      "y=2\n");
  EXPECT_TRUE(ini.AddSection("a"));  // exists already: nothing added
  EXPECT_FALSE(ini.Modified());
  EXPECT_FALSE(ini.AddSection("bad]name"));
  EXPECT_TRUE(ini.AddSection(" New "));
  EXPECT_TRUE(ini.SectionExists("NEW"));
  // The comment inside [A] goes with it, while [a\sub] is a section of its own and stays.
  EXPECT_TRUE(ini.EraseSection("a"));
  EXPECT_FALSE(ini.EraseSection("a"));
  ASSERT_TRUE(ini.Save());
  EXPECT_EQ(folder.ReadText("store.ini"),
            "top=1\r\n"
            "[a\\sub]\r\n"
            "y=2\r\n"
            "\r\n"
            "[New]\r\n");
}

TEST_F(IniFileTest, RefusesNamesAndValuesThatWouldChangeTheStructure) {
  IniFile ini(folder.Win("new.ini"));
  ASSERT_TRUE(ini.Load());  // a missing file is an empty store
  struct Case {
    const char* name;
    std::string section, key, value;
  };
  // Written as it is, the first value would load again as a section [Evil] holding x=1.
  const Case cases[] = {
      {"line break in a value", "S", "k", "a\r\n[Evil]\r\nx=1"},
      {"bare LF in a value", "S", "k", "a\nb"},
      {"line break in a key", "S", "k\n", "v"},
      {"equals in a key", "S", "k=v", "v"},
      {"key like a section", "S", "[k]", "v"},
      {"key like a comment", "S", ";k", "v"},
      {"empty key", "S", "  ", "v"},
      {"bracket in a section", "S]x", "k", "v"},
      {"empty section", "", "k", "v"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(ini.WriteString(c.section, c.key, c.value));
  }
  EXPECT_FALSE(ini.Modified());
  // A refused write must not leave its section behind either: S was never created.
  EXPECT_TRUE(ini.ReadSections().empty());
}

TEST_F(IniFileTest, FailedSaveKeepsTheOldFile) {
  IniFile ini = Loaded("[A]\r\nk=old\r\n");
  ASSERT_TRUE(ini.WriteString("A", "k", "new"));
  ::chmod(folder.Linux("store.ini").c_str(), 0444);
  EXPECT_FALSE(ini.Save());
  EXPECT_TRUE(ini.Modified());
  EXPECT_EQ(folder.ReadText("store.ini"), "[A]\r\nk=old\r\n");

  folder.WriteText("file", "");
  IniFile inside(folder.Win("file\\store.ini"));
  ASSERT_FALSE(inside.Load());  // the folder is a file: not missing, unreadable
  // A failed load does not stop edits in memory.
  ASSERT_TRUE(inside.WriteString("A", "k", "v"));
  EXPECT_FALSE(inside.Save());
  EXPECT_EQ(folder.ReadText("file"), "");
}

}  // namespace
