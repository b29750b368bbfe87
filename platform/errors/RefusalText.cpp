#include "platform/errors/RefusalText.h"

#include <algorithm>

#include "platform/files/WinPath.h"
#include "platform/text/Gbk.h"

namespace platform {
namespace {

// "文件“…”" when the fault names its file, else `otherwise` ("文件").
std::string FileWord(const LayerFault& fault, const char* otherwise = "文件") {
  return fault.file.empty() ? Gbk(otherwise) : Gbk("文件") + NameInQuotes(ShownPath(fault.file));
}

std::string TableWord(const LayerFault& fault) {
  return fault.table.empty() ? Gbk("表") : Gbk("表") + NameInQuotes(fault.table);
}

// A path of the layer's text that stands for a Linux path in backslash form ("\tmp\x")
// starts a word with "\"; it is shown with "/" up to the end of that word.
bool StartsRootedPath(std::string_view text, size_t at) {
  if (text[at] != '\\') return false;
  if (at == 0) return true;
  const char before = text[at - 1];
  return before == ' ' || before == '\'' || before == '"' || before == '(' || before == '\n';
}

bool EndsPathWord(std::string_view text, size_t at) {
  const char c = text[at];
  if (c == ' ' || c == '\'' || c == '"' || c == ')' || c == ',' || c == '\n' || c == '\r') return true;
  return c == ':' && (at + 1 == text.size() || text[at + 1] == ' ');
}

// The layer's text with its backslash forms of Linux paths shown as the paths they are.
std::string PathsShown(std::string_view text) {
  std::string shown;
  bool inPath = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsGbkLeadPairAt(text, i)) {  // a trail byte may be "\"
      shown.append(text.substr(i++, 2));
      continue;
    }
    if (inPath && EndsPathWord(text, i)) inPath = false;
    if (!inPath && StartsRootedPath(text, i)) inPath = true;
    shown.push_back(inPath && text[i] == '\\' ? '/' : text[i]);
  }
  return shown;
}

std::string TooLongReason(const LayerFault& fault) {
  std::string field = fault.field.empty() ? Gbk("字段") : Gbk("字段") + NameInQuotes(fault.field);
  if (fault.width <= 0) return field + Gbk("放不下所填的内容");
  return field + Gbk("最多容纳 ") + std::to_string(fault.width) + Gbk(" 个字符，所填内容过长");
}

std::string DuplicateReason(const LayerFault& fault) {
  std::string reason = TableWord(fault) + Gbk("中已有相同的编号或名称");
  if (!fault.field.empty()) reason += Gbk("（字段") + NameInQuotes(fault.field) + Gbk("）");
  return reason;
}

std::string OtherLayoutReason(const LayerFault& fault) {
  std::string reason = (fault.table.empty() ? FileWord(fault, "数据表") : TableWord(fault)) + Gbk("的结构与本系统的不同");
  if (!fault.field.empty()) reason += Gbk("（字段") + NameInQuotes(fault.field) + Gbk("）");
  return reason;
}

// Whether a fault's kind says all there is to say of a file: missing, unreadable, not
// this suite's, a Windows database or damaged.
bool FileStateKind(FaultKind kind) {
  return kind == FaultKind::FileMissing || kind == FaultKind::Unreadable || kind == FaultKind::NotSuiteFile ||
         kind == FaultKind::WindowsDatabase || kind == FaultKind::Damaged;
}

// A file's state, a value refused for itself (its field, the value or the width
// named) and a key that is in its named table already, which the program's own words
// tell whole.
bool ReasonToldWhole(const LayerFault& fault) {
  const FaultKind kind = fault.kind;
  return FileStateKind(kind) || kind == FaultKind::NotANumber || kind == FaultKind::TooLong ||
         (kind == FaultKind::Duplicate && !fault.table.empty());
}

// The first line of the layer's text, shown under the program's words. A failed
// conversion's reason is already in the text, and a reason told whole in the layer's
// own sentence (no word of the program in it) would only repeat it in English.
std::string_view DetailLineShown(const LayerFault& fault) {
  if (fault.kind == FaultKind::JetNotConverted) return {};
  const std::string_view line = std::string_view(fault.detail).substr(0, fault.detail.find('\n'));
  const bool layersWordsOnly =
      std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ReasonToldWhole(fault) && layersWordsOnly ? std::string_view() : line;
}

}  // namespace

std::string DetailPrefix() { return Gbk("详细信息："); }

std::string NameInQuotes(std::string_view name) { return Gbk("“") + std::string(name) + Gbk("”"); }

std::string FaultReason(const LayerFault& fault) {
  switch (fault.kind) {
    case FaultKind::Unknown: return {};
    case FaultKind::FileMissing: return Gbk("找不到") + FileWord(fault);
    case FaultKind::Unreadable: return Gbk("无法读取") + FileWord(fault);
    case FaultKind::NotSuiteFile: return FileWord(fault) + Gbk("不是本系统的数据文件");
    case FaultKind::WindowsDatabase: return FileWord(fault) + Gbk("是 Windows 版的数据库，本系统不能读取");
    case FaultKind::JetNotConverted:
      return FileWord(fault) + Gbk("是 Windows 版的数据库，不能转换为本系统的数据库：") + fault.detail;
    case FaultKind::Damaged: return FileWord(fault, "数据文件") + Gbk("已损坏");
    case FaultKind::MissingTable:
      return (fault.file.empty() ? std::string() : Gbk("数据库") + NameInQuotes(ShownPath(fault.file)) + Gbk("中")) +
             Gbk("没有") + TableWord(fault);
    case FaultKind::OtherLayout: return OtherLayoutReason(fault);
    case FaultKind::Duplicate: return DuplicateReason(fault);
    case FaultKind::TooLong: return TooLongReason(fault);
    case FaultKind::NotANumber:
      return (fault.field.empty() ? Gbk("所填的值") : Gbk("字段") + NameInQuotes(fault.field) + Gbk("的值")) +
             NameInQuotes(fault.value) + Gbk("不是有效的数");
    case FaultKind::InUse: return FileWord(fault, "数据库") + Gbk("正被其他程序使用，请稍后再试");
    case FaultKind::Exists: return FileWord(fault) + Gbk("已存在");
    case FaultKind::WriteFailed: return Gbk("无法写入") + FileWord(fault);
  }
  return {};
}

std::string RefusalText(std::string_view doing, const LayerFault& fault) {
  const std::string reason = FaultReason(fault);
  std::string text;
  if (doing.empty())
    text = reason.empty() ? Gbk("操作未能完成") : reason;
  else
    text = std::string(doing) + Gbk("失败") + (reason.empty() ? std::string() : Gbk("：") + reason);
  text += Gbk("。");
  // One line of the layer's text at most: a check's list of damaged pages is no help.
  // A failed conversion's reason is the programs' own words, already in the text.
  const std::string_view detail = DetailLineShown(fault);
  if (!detail.empty()) text += "\n" + DetailPrefix() + PathsShown(detail);
  return text;
}

std::string RefusalText(std::string_view doing, const std::exception& error) {
  return RefusalText(doing, FaultOf(error));
}

std::string ErrorReportText(const std::exception& error) {
  if (!IsLayerError(error)) return error.what();
  return RefusalText("", error);
}

}  // namespace platform
