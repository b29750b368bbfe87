/*
 * Checks how a fault of a lower layer becomes the message the user reads: the failed action, a
 * Chinese sentence for the kind of fault, and sometimes a detail line with the layer's own text.
 * The first tests build faults by hand and pass them to RefusalText; a later one passes exceptions
 * to ErrorReportText. NotInProgramWords judges several of the messages, so the last test checks
 * that helper itself.
 */
#include "platform/errors/RefusalText.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/files/WinPath.h"
#include "platform/paradox/EDBEngineError.h"
#include "platform/tests/ProgramWords.h"
#include "platform/text/Gbk.h"

namespace platform {
namespace {

// The action stands in front as "保存失败：", and parts the fault leaves empty drop out of the
// sentence: without a file, Damaged speaks of the data file in general. For JetNotConverted the
// detail ends the sentence itself instead of getting a line of its own.
TEST(RefusalText, EachKindNamesWhatItIsAboutInTheProgramsWords) {
  // The fault carries the path in its Windows form, while the expected texts show the Linux path
  // again.
  const std::string file = LinuxPathToWin("/tmp/x/TOVU_SYS.mdb");
  struct Case {
    LayerFault fault;
    const char* expected;  // UTF-8
  } cases[] = {
      {{FaultKind::FileMissing, file}, "保存失败：找不到文件“/tmp/x/TOVU_SYS.mdb”。"},
      {{FaultKind::Unreadable, file}, "保存失败：无法读取文件“/tmp/x/TOVU_SYS.mdb”。"},
      {{FaultKind::NotSuiteFile, file}, "保存失败：文件“/tmp/x/TOVU_SYS.mdb”不是本系统的数据文件。"},
      {{FaultKind::WindowsDatabase, file}, "保存失败：文件“/tmp/x/TOVU_SYS.mdb”是 Windows 版的数据库，本系统不能读取。"},
      {{FaultKind::JetNotConverted, file, "", "", "", 0, Gbk("文件已损坏")},
       "保存失败：文件“/tmp/x/TOVU_SYS.mdb”是 Windows 版的数据库，不能转换为本系统的数据库：文件已损坏。"},
      {{FaultKind::Damaged, file}, "保存失败：文件“/tmp/x/TOVU_SYS.mdb”已损坏。"},
      {{FaultKind::Damaged}, "保存失败：数据文件已损坏。"},
      {{FaultKind::MissingTable, file, Gbk("封面信息")}, "保存失败：数据库“/tmp/x/TOVU_SYS.mdb”中没有表“封面信息”。"},
      {{FaultKind::MissingTable, "", Gbk("封面信息")}, "保存失败：没有表“封面信息”。"},
      {{FaultKind::OtherLayout, "", Gbk("TBList"), "FNAME"}, "保存失败：表“TBList”的结构与本系统的不同（字段“FNAME”）。"},
      {{FaultKind::Duplicate, "", "alldw", Gbk("单位代码")}, "保存失败：表“alldw”中已有相同的编号或名称（字段“单位代码”）。"},
      {{FaultKind::TooLong, "", "TOVU", "FKeyValue", "", 50}, "保存失败：字段“FKeyValue”最多容纳 50 个字符，所填内容过长。"},
      {{FaultKind::NotANumber, "", "", Gbk("人数"), "abc"}, "保存失败：字段“人数”的值“abc”不是有效的数。"},
      {{FaultKind::InUse, file}, "保存失败：文件“/tmp/x/TOVU_SYS.mdb”正被其他程序使用，请稍后再试。"},
      {{FaultKind::Exists, file}, "保存失败：文件“/tmp/x/TOVU_SYS.mdb”已存在。"},
      {{FaultKind::WriteFailed, file}, "保存失败：无法写入文件“/tmp/x/TOVU_SYS.mdb”。"},
      {{FaultKind::Unknown}, "保存失败。"},
  };
  for (const Case& c : cases) EXPECT_EQ(GbkToUtf8(RefusalText(Gbk("保存"), c.fault)), c.expected);
  // With no action and no known kind, a general sentence is left, so the message is never empty.
  EXPECT_EQ(GbkToUtf8(RefusalText("", LayerFault{})), "操作未能完成。");
  EXPECT_EQ(GbkToUtf8(RefusalText("", LayerFault{FaultKind::Damaged})), "数据文件已损坏。");
}

TEST(RefusalText, TheLayersTextIsOneDetailLineWithItsPathsAsTheyAre) {
  LayerFault fault{FaultKind::WriteFailed};
  // Two things must change in the detail: backslash paths turn into Linux ones, also inside
  // quotes, and the text ends at its first line break, so "second line" is dropped.
  fault.detail = "Cannot move \\tmp\\a\\~paradox-staging\\X.DB to '\\tmp\\c\\X.DB': denied\nsecond line";
  const std::string text = GbkToUtf8(RefusalText(Gbk("导出模板"), fault));
  EXPECT_EQ(text, "导出模板失败：无法写入文件。\n详细信息：Cannot move /tmp/a/~paradox-staging/X.DB to '/tmp/c/X.DB': denied");
  // A trail byte "\" of a Chinese character is no separator.
  fault.detail = Gbk("表 \\tmp\\数据\\T.DB");
  EXPECT_EQ(GbkToUtf8(RefusalText("", fault)), "无法写入文件。\n详细信息：表 /tmp/数据/T.DB");
}

// A file refused for its state is told in the program's words alone: the layer's own
// sentence for it (what a random, cut or foreign file gives) is not shown beneath.
TEST(RefusalText, AFilesStateIsNotRepeatedInTheLayersWords) {
  const std::string file = LinuxPathToWin("/tmp/x/a.dat");
  // Each detail is an English sentence that says no more than its kind already does.
  const LayerFault faults[] = {
      {FaultKind::NotSuiteFile, file, "", "", "", 0, "is not an Access database of this suite."},
      {FaultKind::Damaged, file, "", "", "", 0, "is damaged: it is shorter than its database says."},
      {FaultKind::Unreadable, file, "", "", "", 0, "cannot be read."},
      {FaultKind::WindowsDatabase, file, "", "", "", 0, "is a Windows Access database."},
      {FaultKind::FileMissing, file, "", "", "", 0, "Could not find file."},
  };
  for (const LayerFault& fault : faults) {
    const std::string text = RefusalText(Gbk("接收"), fault);
    // The detail line starts after a line break, so a message without one shows no detail.
    EXPECT_EQ(text.find('\n'), std::string::npos) << GbkToUtf8(text);
    EXPECT_EQ(tests::NotInProgramWords(text, "a.dat"), "") << GbkToUtf8(text);
  }
  // A detail naming something of the program's own is still shown.
  const LayerFault named{FaultKind::Damaged, file, "", "", "", 0, Gbk("表“封面信息”的页 3 已损坏")};
  // The kind is Damaged as above, yet this detail stays: it is the detail's own wording that
  // decides, not the kind alone.
  EXPECT_NE(RefusalText(Gbk("接收"), named).find(Gbk("封面信息")), std::string::npos);
}

// A value refused for itself is told in the program's words alone, as a clerk who typed
// "X9" into a number sees it: the layer's English sentence for it is not shown beneath.
TEST(RefusalText, ARefusedValueIsNotRepeatedInTheLayersWords) {
  // The value, the field and its limit already stand in the Chinese sentence, so dropping the
  // detail loses nothing the user needs.
  const LayerFault faults[] = {
      {FaultKind::NotANumber, "", "", Gbk("级别"), "X9", 0, "'X9' is not a valid integer value"},
      {FaultKind::TooLong, "", "TOVU", "FKeyValue", "", 50, "Value too long for field FKeyValue"},
      {FaultKind::Duplicate, "", "user", "", "", 0, "Duplicate key found in the index '' of the table 'user'"},
  };
  for (const LayerFault& fault : faults) {
    const std::string text = RefusalText("", fault);
    EXPECT_EQ(text.find('\n'), std::string::npos) << GbkToUtf8(text);
    EXPECT_EQ(tests::NotInProgramWords(text), "") << GbkToUtf8(text);
  }
}

// Three ways through ErrorReportText: the text of a plain runtime_error passes unchanged, an
// engine error gets the sentence of its code, and another database error gets the general
// sentence. The last two keep the layer's text as the detail line.
TEST(RefusalText, AnErrorReportKeepsAProgramsTextAndWordsALayers) {
  EXPECT_EQ(ErrorReportText(std::runtime_error(Gbk("创建子模块窗体失败!"))), Gbk("创建子模块窗体失败!"));
  const EDBEngineError keyViolation(kDbiKeyViolation, "TBList: Key violation");
  EXPECT_EQ(GbkToUtf8(ErrorReportText(keyViolation)), "表中已有相同的编号或名称。\n详细信息：TBList: Key violation");
  // The engine's message has a path in backslash form; the helper searches the detail line for
  // those too, so this fails unless the path is rewritten.
  const EDBEngineError damaged(kDbiFileDamaged, "\\tmp\\t\\TBList.DB: the file type 73 is not a data file");
  EXPECT_EQ(tests::NotInProgramWords(ErrorReportText(damaged)), "");
  const EDatabaseError other("Dataset not in edit or insert mode");
  EXPECT_EQ(GbkToUtf8(ErrorReportText(other)), "操作未能完成。\n详细信息：Dataset not in edit or insert mode");
}

TEST(ProgramWords, TellsALayersSentenceABackslashPathAndAMissingName) {
  // No Chinese at all. The next three lines fail for another reason each: three English words in a
  // row, a backslash path under \home, and a missing file name.
  EXPECT_NE(tests::NotInProgramWords("no such table: X"), "");
  EXPECT_NE(tests::NotInProgramWords(Gbk("错误：no such table here")), "");
  EXPECT_NE(tests::NotInProgramWords(Gbk("文件“\\home\\ann\\a.dat”已损坏")), "");
  EXPECT_NE(tests::NotInProgramWords(Gbk("文件已损坏"), "a.dat"), "");
  // English is allowed after the detail prefix, and the name is found in the main text.
  EXPECT_EQ(tests::NotInProgramWords(Gbk("文件“/home/ann/a.dat”已损坏\n详细信息：file is not a database"), "a.dat"), "");
  // A drive path passes: the pattern wants a Linux top folder after the first backslash and no
  // colon before it.
  EXPECT_EQ(tests::NotInProgramWords(Gbk("文件“C:\\DATA\\a.dat”已损坏")), "");
}

}  // namespace
}  // namespace platform
