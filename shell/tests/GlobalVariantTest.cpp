// The global-variant object: section PATH of Tovu.ini, the key/value table TOVU and the
// special items of the data dictionary, on an installation made by the set-up step.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/DateTimeForms.h"
#include "platform/dataset/TField.h"
#include "platform/settings/IniFile.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_globalvariant.h"
#include "shell/databases/Ut_functions.h"
#include "shell/tests/InstalledShell.h"

namespace shell {
namespace {

using platform::Gbk;
using platform::GbkUpperAscii;
using platform::access::TADOConnection;
using testing::InstalledShell;

// Checks what the global-variant object takes from section PATH of Tovu.ini, from table TOVU and
// from table Stan, and what it writes back to the first two. Each ini test first stores its text
// with the fixture's WriteIni() and then calls Read(), because the object takes the ini values
// when it is constructed. The installation in shell is made anew for each test, but its Start() is
// not called, so no data module or security object exists here. The table tests use a derived
// fixture that also opens the databases.
class GlobalVariantTest : public ::testing::Test {
 protected:
  std::string Ini() const { return shell.temp.ReadText("inst/Tovu.ini"); }
  void WriteIni(const std::string& text) const { shell.temp.WriteText("inst/Tovu.ini", text); }
  CGlobalVariant Read() const { return CGlobalVariant(shell.exeDir + "Tovu2015"); }

  InstalledShell shell;
};

TEST_F(GlobalVariantTest, FoldersOfSectionPath) {
  const std::string exePath = shell.exeDir;
  struct Case {
    std::string key, value;
    std::string CGlobalVariant::*field;
    std::string expected;
  };
  // Only a single name directly under the program folder counts as a short form: .\data is
  // resolved, while .\data\x just loses its outer blanks and its small letters.
  const std::vector<Case> cases = {
      // Absent: the default under the program folder, upper-cased as a whole.
      {"", "", &CGlobalVariant::DbPath, GbkUpperAscii(exePath + "Data")},
      {"", "", &CGlobalVariant::ZurPath, GbkUpperAscii(exePath + "WinZUR")},
      {"", "", &CGlobalVariant::QarloPath, GbkUpperAscii(exePath) + Gbk("VARNET人事管理系统")},
      {"", "", &CGlobalVariant::MusicFile, GbkUpperAscii(exePath + "Music\\bg.mid")},
      // Short forms: the program folder as it is, the name upper-cased.
      {"DB_PATH", ".\\data", &CGlobalVariant::DbPath, exePath + "DATA"},
      {"DB_PATH", "\\Data", &CGlobalVariant::DbPath, exePath + "DATA"},
      {"DB_PATH", "DATA", &CGlobalVariant::DbPath, exePath + "DATA"},
      {"DB_PATH", "   ", &CGlobalVariant::DbPath, exePath + "DATA"},
      {"RMB_PATH", "pravik", &CGlobalVariant::RmbPath, exePath + "PRAVIK"},
      {"Qarlo_PATH", Gbk(".\\varnet人事管理系统"), &CGlobalVariant::QarloPath, exePath + Gbk("VARNET人事管理系统")},
      // Any other value stays, upper-cased.
      {"DB_PATH", "D:\\Data", &CGlobalVariant::DbPath, "D:\\DATA"},
      {"DB_PATH", " .\\data\\x ", &CGlobalVariant::DbPath, ".\\DATA\\X"},
      // The music file is never resolved against the program folder.
      {"MUSIC_FILE", ".\\music\\bg.mid", &CGlobalVariant::MusicFile, ".\\MUSIC\\BG.MID"},
  };
  for (const Case& c : cases) {
    // An empty key writes a file without any line, which is how a missing key is tested. That
    // differs from a key holding only blanks: without DB_PATH the whole path is upper-cased, with
    // three blanks the program folder stays as it is and DATA follows.
    WriteIni(c.key.empty() ? "" : "[PATH]\r\n" + c.key + "=" + c.value + "\r\n");
    EXPECT_EQ(Read().*c.field, c.expected) << c.key << "=" << c.value;
  }
}

TEST_F(GlobalVariantTest, OtherKeysAndTheirDefaults) {
  WriteIni("");
  CGlobalVariant fresh = Read();
  EXPECT_EQ(fresh.ExeName, "Tovu2015");
  EXPECT_EQ(fresh.ExePath, shell.exeDir);
  EXPECT_EQ(fresh.SqlServer, "(local)");
  EXPECT_EQ(fresh.UserName, "sa");
  EXPECT_FALSE(fresh.MusicSwitch);
  EXPECT_EQ(fresh.BackupHint, "Month");
  EXPECT_GT(fresh.PriorBackupDate, 40000);  // now
  EXPECT_FALSE(fresh.MachineName.empty());
  EXPECT_NE(fresh.LogQuery, nullptr);

  struct Case {
    std::string lines;
    bool musicSwitch;
    std::string date;  // "" for now
    std::string hint;
  };
  // The switch is on for a number other than 0, so -1 is on, while yes is no number and leaves it
  // off. Dates are year, month, day with - or /; 31.12.2024 has another form and 2024-2-30 is no
  // day, so both give the current time.
  const std::vector<Case> cases = {
      {"MUSIC_SWITCH=1\r\nDT_PIRORBACKUP=2024-3-7\r\nBACKUPHINT=Week", true, "2024-3-7", "Week"},
      {"MUSIC_SWITCH=0\r\nDT_PIRORBACKUP=2024/12/31\r\nBACKUPHINT=month", false, "2024-12-31", "month"},
      {"MUSIC_SWITCH=yes\r\nDT_PIRORBACKUP=31.12.2024", false, "", "Month"},
      {"MUSIC_SWITCH=-1\r\nDT_PIRORBACKUP=2024-2-30", true, "", "Month"},
  };
  for (const Case& c : cases) {
    WriteIni("[PATH]\r\n" + c.lines + "\r\n");
    const CGlobalVariant gv = Read();
    EXPECT_EQ(gv.MusicSwitch, c.musicSwitch) << c.lines;
    EXPECT_EQ(gv.BackupHint, c.hint) << c.lines;
    if (c.date.empty()) {
      EXPECT_GT(gv.PriorBackupDate, 45000) << c.lines;
    } else {
      EXPECT_EQ(platform::DateToText(gv.PriorBackupDate), c.date) << c.lines;
    }
  }
}

// A key already in the section is changed where it stands, a new one goes to the end of section
// PATH, before [Window], and lines the object does not know, such as Other, stay.
TEST_F(GlobalVariantTest, WriteIniKeepsTheOtherLinesAndReadsBackTheSame) {
  WriteIni(
      "; the office's note\r\n"
      "[PATH]\r\n"
      "SQL SERVER=server1\r\n"
      "DB_PATH=.\\data\r\n"
      "RMB_PATH=E:\\Pravik\r\n"
      "Other=kept\r\n"
      "MUSIC_SWITCH=1\r\n"
      "DT_PIRORBACKUP=2024/3/7\r\n"
      "[Window]\r\n"
      "Left=10\r\n");
  CGlobalVariant gv = Read();
  gv.UserName = "CLERK";
  gv.WriteIni();
  // The folder inst gives the program path small letters, so the default ZUR_PATH, upper-cased
  // whole, differs from ExePath + WINZUR and is written. DB_PATH=.\data was read as ExePath + DATA
  // and its line disappears.
  const std::string upperExe = GbkUpperAscii(shell.exeDir);
  // Folders equal to ExePath + N are left out; the whole-upper-cased defaults differ
  // from that unless the program folder is upper-case already.
  EXPECT_EQ(Ini(),
            "; the office's note\r\n"
            "[PATH]\r\n"
            "RMB_PATH=E:\\PRAVIK\r\n"
            "Other=kept\r\n"
            "MUSIC_SWITCH=1\r\n"
            "DT_PIRORBACKUP=2024-3-7\r\n"
            "USER NAME=CLERK\r\n"
            "ZUR_PATH=" + upperExe + "WINZUR\r\n"
            "Qarlo_PATH=" + upperExe + Gbk("VARNET人事管理系统") + "\r\n"
            "MUSIC_FILE=" + upperExe + "MUSIC\\BG.MID\r\n"
            "BACKUPHINT=Month\r\n"
            "[Window]\r\n"
            "Left=10\r\n");
  const CGlobalVariant again = Read();
  // DB_PATH was left out as the program folder's DATA; read again it is the default,
  // upper-cased whole, which names the same folder.
  EXPECT_EQ(again.DbPath, upperExe + "DATA");
  // DbPath is not in this list because its letter case changes on the way: gv holds the program
  // folder as it is, again holds it upper-cased.
  for (auto field : {&CGlobalVariant::UserName, &CGlobalVariant::ZurPath,
                     &CGlobalVariant::QarloPath, &CGlobalVariant::RmbPath, &CGlobalVariant::MusicFile,
                     &CGlobalVariant::BackupHint}) {
    EXPECT_EQ(again.*field, gv.*field);
  }
  // The written file has no SQL SERVER line, so the default is read and not server1.
  EXPECT_EQ(again.SqlServer, "(local)");
  EXPECT_TRUE(again.MusicSwitch);
  EXPECT_EQ(again.PriorBackupDate, gv.PriorBackupDate);

  // The switch off removes its key; a missing file is made.
  gv.MusicSwitch = false;
  gv.WriteIni();
  EXPECT_EQ(Ini().find("MUSIC_SWITCH"), std::string::npos);
  std::filesystem::remove(shell.Linux("Tovu.ini"));
  gv.WriteIni();
  EXPECT_NE(Ini().find("USER NAME=CLERK"), std::string::npos);
}

TEST_F(GlobalVariantTest, AnUnwritableTovuIniIsReportedAndKept) {
  const std::string old = "[PATH]\r\nUSER NAME=OLD\r\n";
  WriteIni(old);
  CGlobalVariant gv = Read();
  gv.UserName = "NEW";
  ::chmod(shell.Linux("Tovu.ini").c_str(), 0444);
  EXPECT_THROW(gv.WriteIni(), std::runtime_error);
  EXPECT_EQ(Ini(), old);
  // A name that would break the file's lines is refused as well, the file kept.
  ::chmod(shell.Linux("Tovu.ini").c_str(), 0644);
  // The file is writable again, so only the name can cause this refusal. Written as it stands, it
  // would end the USER NAME line after A and add a line DB_PATH=X.
  gv.UserName = "A\r\nDB_PATH=X";
  EXPECT_THROW(gv.WriteIni(), std::runtime_error);
  EXPECT_EQ(Ini(), old);
}

// The base fixture is constructed first, so the database files exist when they are opened, and the
// connections are destroyed before the temporary folder. EXPECT is used because googletest's
// ASSERT macros do not compile in a constructor.
class GlobalVariantTablesTest : public GlobalVariantTest {
 protected:
  GlobalVariantTablesTest() {
    EXPECT_TRUE(OpenAccessConnection(&system, shell.exeDir + "data\\TOVU_SYS.mdb", "", ""));
    EXPECT_TRUE(OpenAccessConnection(&subsystem, shell.exeDir + "data\\TOVU_DAT01.mdb", "", ""));
  }
  TADOConnection system, subsystem;
};

// Reading clears a field whose key has no row, so the stale SysVersion becomes empty. Writing
// changes existing rows only, so the value 2015 has nowhere to go and a second object reads
// SysVersion as empty again. The row Other must keep its value.
TEST_F(GlobalVariantTablesTest, KeyValueTableReadAndWrittenWithoutNewRows) {
  system.Execute("UPDATE TOVU SET FKeyValue = 'office' WHERE FKeyName = 'UserUnit'");
  system.Execute("DELETE FROM TOVU WHERE FKeyName = 'SysVersion'");
  system.Execute("INSERT INTO TOVU (FKeyName, FKeyValue) VALUES ('Other', 'other key')");
  CGlobalVariant gv = Read();
  gv.SysVersion = "stale";
  gv.ReadSysTable(&system);
  EXPECT_EQ(gv.UserUnit, "office");
  EXPECT_EQ(gv.SysName, "Tovusys");  // a new installation's name
  EXPECT_EQ(gv.SysVersion, "");

  gv.SysName = Gbk("离退休系统");
  gv.SysVersion = "2015";
  gv.WriteSysTable(&system);
  CGlobalVariant other = Read();
  other.ReadSysTable(&system);
  EXPECT_EQ(other.SysName, Gbk("离退休系统"));
  EXPECT_EQ(other.SysVersion, "");
  platform::access::TADOQuery count;
  count.SetConnection(&system);
  count.SQL().Add("Select FKeyValue From TOVU Where FKeyName = 'Other'");
  count.Open();
  EXPECT_EQ(count.FieldByName("FKeyValue")->AsString(), "other key");
}

TEST_F(GlobalVariantTablesTest, SpecialItemsOfTheDataDictionary) {
  // FPICT 1 marks the main set, and a number n from 2 to 11 fills SpecialFields[n - 2]: 8 puts
  // A0108 at index 6. 12 would be index 10, beyond the ten slots, and is ignored like 0 and the
  // texts 1a, 2. and 9x. Of two items with the same number the later stays, so index 7 holds A0307
  // and not A0306.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"A01", "1"},   {"A0108", "8"},  {"A0203", "2"},  {"A0299", "11"}, {"A0301", "12"},
      {"A0302", "1a"}, {"A0303", "2."}, {"A0304", "3"}, {"A0308", "9x"}, {"A0305", "0"},  {"A0306", "9"}, {"A0307", "9"},
  };
  for (const auto& [code, pict] : rows) {
    subsystem.Execute("INSERT INTO Stan (FCODE, FPICT) VALUES ('" + code + "', '" + pict + "')");
  }
  CGlobalVariant gv = Read();
  gv.ReadSpecialFields(&subsystem);
  EXPECT_EQ(gv.MainSetCode, "A01");
  const std::vector<std::pair<int, std::string>> expected = {{0, "A0203"}, {1, "A0304"}, {6, "A0108"},
                                                             {7, "A0307"}, {9, "A0299"}};
  for (int k = 0; k < 10; ++k) {
    std::string code;
    for (const auto& [index, c] : expected) {
      if (index == k) code = c;
    }
    EXPECT_EQ(gv.SpecialFields[k].FieldCode, code) << k;
    EXPECT_EQ(gv.SpecialFields[k].SetCode, code.substr(0, 3)) << k;
  }
  // Without stan the fields are empty and nothing is raised.
  subsystem.Execute("DROP TABLE Stan");
  // The same object is read again, so this also shows that the values of the first read, such as
  // A01, are cleared.
  gv.ReadSpecialFields(&subsystem);
  EXPECT_EQ(gv.MainSetCode, "");
  EXPECT_EQ(gv.SpecialFields[6].FieldCode, "");
}

}  // namespace
}  // namespace shell
