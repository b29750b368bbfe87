#include "engine/storage/TDataDirectory.h"

#include <limits>

#include "engine/base/EngineErrors.h"
#include "engine/base/EngineTempFileName.h"
#include "engine/base/TFileList.h"
#include "engine/storage/RemoteRequestCodes.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TDataTable.h"
#include "engine/storage/TableCommitMark.h"
#include "engine/storage/TableFileNames.h"
#include "platform/text/Gbk.h"

namespace korvel {
namespace {

bool SameTableName(std::string_view a, std::string_view b) {
  return platform::GbkSameTextIgnoreAsciiCase(platform::TrimText(a), platform::TrimText(b));
}

bool InUse(const TDataTable& table) { return table.OpenCount() > 0 || table.InTransaction(); }

}  // namespace

TDataDirectory::TDataDirectory(TDataSession& session, std::string_view databaseName, std::string_view folder)
    : session_(session), databaseName_(databaseName), folder_(folder) {}

TDataDirectory::~TDataDirectory() {
  if (!Remote()) {
    try {
      Rollback(false);
    } catch (...) {
      // A table that cannot release its locks loses them when its files close below.
    }
  }
  while (!tables_.empty()) tables_.pop_back();
}

bool TDataDirectory::Remote() const { return session_.Remote(); }

std::string TDataDirectory::GetLocation() const { return Remote() ? databaseName_ : folder_; }

TDataTable* TDataDirectory::FindTable(std::string_view name, bool inMemory) const {
  for (const auto& table : tables_) {
    if (table->InMemory() == inMemory && SameTableName(table->Name(), name)) return table.get();
  }
  return nullptr;
}

size_t TDataDirectory::IndexOf(const TDataTable* table) const {
  for (size_t i = 0; i < tables_.size(); ++i) {
    if (tables_[i].get() == table) return i;
  }
  return tables_.size();
}

int32_t TDataDirectory::OpenTable(std::string_view name, bool exclusive, bool override, bool inMemory,
                                  bool temporary, bool cursorFlag1, bool cursorFlag2, TDataTable*& table) {
  table = FindTable(name, inMemory);
  if (table && InUse(*table)) {
    if ((table->Exclusive() || exclusive) && table->OpenCount() > 0 && !override) {
      table = nullptr;
      return -KORVEL_OSEACCES;
    }
    table->Open();
  } else if (table) {
    table->SetOpenFlags(exclusive, inMemory, temporary);
    table->Open();
    if (inTransaction_) table->StartTransaction();
  } else {
    auto created = std::make_unique<TDataTable>(*this, name);
    created->SetOpenFlags(exclusive, inMemory, temporary);
    created->Open();
    if (inTransaction_) created->StartTransaction();
    table = created.get();
    tables_.push_back(std::move(created));
  }
  if (cursorFlag1 == cursorFlag2) table->Retain();
  return 0;
}

int32_t TDataDirectory::CreateTable(std::string_view name, bool inMemory, bool temporary,
                                    const TTableDefinition& definition, TDataTable*& table) {
  table = FindTable(name, inMemory);
  if (table && InUse(*table)) {
    table = nullptr;
    return -KORVEL_OSEACCES;
  }
  std::unique_ptr<TDataTable> created;
  if (!table) created = std::make_unique<TDataTable>(*this, name);
  TDataTable* target = table ? table : created.get();
  target->SetOpenFlags(true, inMemory, temporary);
  target->CreateFiles(definition);
  if (created) {
    table = created.get();
    tables_.push_back(std::move(created));
  }
  return 0;
}

int32_t TDataDirectory::CloseTable(TDataTable* table, bool discardTemporary, bool cursorFlag1, bool cursorFlag2) {
  size_t index = IndexOf(table);
  if (index == tables_.size()) return -KORVEL_OSENOENT;
  if (table->OpenCount() > 0) {
    try {
      table->Close(discardTemporary);
    } catch (...) {
      // Its files are closed all the same: the object goes with the last user.
      if (table->OpenCount() == 0 && !table->InTransaction()) tables_.erase(tables_.begin() + static_cast<std::ptrdiff_t>(index));
      throw;
    }
  }
  if (table->OpenCount() == 0 && !table->InTransaction()) {
    tables_.erase(tables_.begin() + static_cast<std::ptrdiff_t>(index));
  } else if (cursorFlag1 == cursorFlag2) {
    table->Release();
  }
  return 0;
}

int32_t TDataDirectory::RenameTable(std::string_view name, std::string_view newName, bool backup, bool inMemory) {
  TDataTable* table = FindTable(name, inMemory);
  if (table && table->OpenCount() > 0) return -KORVEL_OSEACCES;
  if (table) {
    table->RenameFiles(newName, backup);
    return 0;
  }
  TDataTable temporaryObject(*this, name);
  temporaryObject.SetOpenFlags(false, inMemory, false);
  temporaryObject.RenameFiles(newName, backup);
  return 0;
}

int32_t TDataDirectory::DeleteTable(std::string_view name, bool inMemory) {
  TDataTable* table = FindTable(name, inMemory);
  if (table && InUse(*table)) return -KORVEL_OSEACCES;
  if (table) {
    table->DeleteFiles();
    tables_.erase(tables_.begin() + static_cast<std::ptrdiff_t>(IndexOf(table)));
    return 0;
  }
  TDataTable temporaryObject(*this, name);
  temporaryObject.SetOpenFlags(false, inMemory, false);
  temporaryObject.DeleteFiles();
  return 0;
}

bool TDataDirectory::TableExists(std::string_view name, bool inMemory) {
  // Both names with the extension made ".DAT", so "People" and "people.dat" are one.
  const std::string wanted = TableFileName("", name, kDataFileExt);
  for (const auto& table : tables_) {
    if (table->InMemory() == inMemory &&
        platform::GbkSameTextIgnoreAsciiCase(TableFileName("", table->Name(), kDataFileExt), wanted)) {
      return true;
    }
  }
  if (Remote()) {
    session_.BeginRequest(REQUEST_TABLEEXISTS);
    session_.Request().WriteNumber<uint32_t>(serverHandle_);
    session_.Request().WriteText(name);
    session_.Request().WriteNumber<uint8_t>(inMemory ? 1 : 0);
    session_.RunRequest();
    return session_.Reply().ReadNumber<uint8_t>() != 0;
  }
  return ProcessFileList().FileExists(folder_ + wanted, inMemory);
}

std::string TDataDirectory::NewTempTableName(bool inMemory) {
  return PickTempFileName("", TempNamePrefix(), kDataFileExt, inMemory,
                          [this](const std::string& name, bool memory) { return TableExists(name, memory); },
                          std::numeric_limits<uint16_t>::max());
}

void TDataDirectory::StartTransaction(bool serverSide) {
  if (inTransaction_) return;
  if (Remote() && !serverSide) SendTransactionRequest(REQUEST_STARTTXN, {});
  try {
    for (auto& table : tables_) table->StartTransaction();
  } catch (...) {
    for (auto& table : tables_) {
      try {
        table->Rollback();
      } catch (...) {
        // The first failure is the one the caller hears of.
      }
    }
    throw;
  }
  inTransaction_ = true;
}

// All or nothing across the tables: every table writes its changes while holding them
// undoable, and only once all have written do they keep them, their journals cut one
// right after the other with nothing in between. A failed write puts back every table
// of the commit, those written before it too. A process killed before the first cut
// leaves every written table's journal to be written back by its next owner; only a
// kill between the first and the last cut leaves the tables cut with the commit's
// changes and the others without.
void TDataDirectory::Commit(bool end, bool flushToDisk, bool serverSide) {
  if (Remote() && !serverSide) {
    const uint8_t flags[] = {static_cast<uint8_t>(end ? 1 : 0), static_cast<uint8_t>(flushToDisk ? 1 : 0)};
    SendTransactionRequest(REQUEST_COMMITTXN, flags);
  }
  // Write locks first, on every table: a failure here leaves the transaction running.
  for (size_t i = tables_.size(); i-- > 0;) tables_[i]->PrepareCommit();
  for (auto& table : tables_) table->HoldForCommit();
  std::exception_ptr failure;
  try {
    for (size_t i = tables_.size(); i-- > 0;) tables_[i]->CommitBuffers(end, flushToDisk);
  } catch (...) {
    failure = std::current_exception();
  }
  TTableCommitMark mark;
  if (!failure) failure = WriteCommitMark(mark, end, flushToDisk);
  // Every table settles, or every table abandons, before any lock goes.
  const bool allWritten = !failure;
  for (size_t i = tables_.size(); i-- > 0;) {
    try {
      if (!allWritten) {
        tables_[i]->AbandonCommit(end);
      } else {
        tables_[i]->SettleCommit(end);
      }
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  // The mark goes even when a cut failed: the journal left uncut goes on guarding this
  // process's later writes under the same stamp, which the mark must not name then.
  mark.Remove();
  for (size_t i = tables_.size(); i-- > 0;) {
    TDataTable* table = tables_[i].get();
    try {
      table->EndCommit(end);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    CloseUnusedTable(table);
  }
  // A commit that does not end the transaction (an interval of a long change) leaves
  // the database in it, for the rest of the change and its final commit or rollback.
  if (end) inTransaction_ = false;
  if (failure) std::rethrow_exception(failure);
}

// The journals of a commit over several tables are cut one after the other; the mark
// written before the first cut tells the next owner of a journal left uncut by a kill
// that its write was committed. A commit that cuts one journal or none needs no mark.
std::exception_ptr TDataDirectory::WriteCommitMark(TTableCommitMark& mark, bool end, bool flushToDisk) {
  std::vector<TCommittedJournal> journals;
  for (const auto& table : tables_) {
    TCommittedJournal journal;
    if (table->SettleCutsJournal(end, journal)) journals.push_back(std::move(journal));
  }
  if (journals.size() < 2 || mark.Write(journals, flushToDisk)) return nullptr;
  try {
    RaiseTableError(KORVEL_WRITEERR, mark.FirstPath());
  } catch (...) {
    return std::current_exception();
  }
}

void TDataDirectory::Rollback(bool serverSide) {
  if (Remote() && !serverSide) SendTransactionRequest(REQUEST_ROLLBACKTXN, {});
  std::exception_ptr failure;
  for (size_t i = tables_.size(); i-- > 0;) {
    TDataTable* table = tables_[i].get();
    try {
      table->Rollback();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    CloseUnusedTable(table);
  }
  inTransaction_ = false;
  if (failure) std::rethrow_exception(failure);
}

void TDataDirectory::SendTransactionRequest(uint16_t code, std::span<const uint8_t> flags) {
  session_.BeginRequest(code);
  session_.Request().WriteNumber<uint32_t>(serverHandle_);
  for (uint8_t flag : flags) session_.Request().WriteNumber<uint8_t>(flag);
  session_.RunRequest();
}

void TDataDirectory::CloseUnusedTable(TDataTable* table) {
  if (table->OpenCount() == 0) CloseTable(table, true, false, false);
}

}  // namespace korvel
