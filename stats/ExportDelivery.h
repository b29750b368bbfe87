#pragma once
// Where an exported workbook or document goes: the user names the file through the
// dialog service's save question, which starts at "<name>.xlsx" (or ".docx") in the
// home folder; the file is written there and opened with the desktop's program for
// it. Cancelling the question writes nothing.

#include <string>

#include "platform/documents/DocxWriter.h"
#include "platform/documents/Workbook.h"

namespace stats {

enum class ExportOutcome { Cancelled, Failed, Opened };

// The workbook saved and opened; a failed write shows "初始化Excel失败，可能没装Excel，
// 或者其他错误；请重起再试。".
ExportOutcome SaveWorkbook(const platform::Workbook& workbook, const std::string& name);
// The document saved and opened; a failed write is reported as an error.
ExportOutcome SaveDocument(const platform::DocxTable& table, const std::string& name);

// The file name a unit's name suggests: characters that a file name cannot hold
// ("\", "/", ":", "*", "?", '"', "<", ">", "|") become "_", whole characters only.
std::string ExportFileName(const std::string& name, const std::string& extension);

}  // namespace stats
