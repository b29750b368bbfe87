#pragma once
// The programs' own sentence for a failure of a layer underneath: what the program was
// doing, on what, and why, in Chinese, with the layer's text at most as a detail line.
// Every catch site that shows a layer's error to the user words it here, so one fault
// reads alike in every program:
//
//     打开数据库“/home/ann/data/TOVU_SYS.mdb”失败：文件已损坏。
//     详细信息：database disk image is malformed
//
// All texts are GBK.

#include <exception>
#include <string>
#include <string_view>

#include "platform/errors/LayerFault.h"
#include "platform/files/ShownPath.h"

namespace platform {

// What starts the detail line of a message.
std::string DetailPrefix();

// The name of a file, table or field in the quotes of a message: “name”.
std::string NameInQuotes(std::string_view name);

// Why the fault happened, naming what it names ("文件“…”已损坏",
// "字段“姓名”最多容纳 15 个字符，所填内容过长"); "" for an Unknown fault.
std::string FaultReason(const LayerFault& fault);

// "<doing>失败：<reason>。" and the detail line. `doing` names the action and what it
// acted on ("打开文件“…”"); an empty one leaves the sentence at the reason
// ("操作未能完成" when the fault has none).
std::string RefusalText(std::string_view doing, const LayerFault& fault);
std::string RefusalText(std::string_view doing, const std::exception& error);

// The report of an error nothing else caught: a program's own text as it is, a
// layer's error in the program's words.
std::string ErrorReportText(const std::exception& error);

}  // namespace platform
