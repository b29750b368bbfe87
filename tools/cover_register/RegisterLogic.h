#pragma once
// RegisterLogic: one register of the register tabs (离休 or 退休) without its widgets:
// the client dataset over the register table, the search rows, the ticked rows, and
// every button's and event's work. Each posted row is written to the table at once.
// Questions and messages go through the dialog service.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TClientDataSet.h"
#include "platform/dataset/TDataSetProvider.h"
#include "tools/cover_register/RegisterKeySet.h"
#include "tools/cover_register/RegisterKindInfo.h"
#include "tools/cover_register/SearchCondition.h"

namespace tools::cover_register {

class RegisterLogic {
 public:
  using ConnectionSource = std::function<platform::access::TADOConnection*()>;
  // The cover's unit code and unit name, read at the moment of use.
  struct CoverUnit {
    std::string code, name;
  };
  using CoverSource = std::function<CoverUnit()>;

  RegisterLogic(RegisterKind kind, ConnectionSource connection, CoverSource cover);
  ~RegisterLogic();

  const RegisterKindInfo& Info() const { return info_; }
  platform::TClientDataSet& DataSet() { return client_; }
  std::vector<TccStringSearchField>& SearchRows() { return search_.Rows; }
  TccSearchFields& SearchFields() { return search_; }
  // Lets pending window messages run during long loops (the forms set it).
  void SetPump(std::function<void()> pump) { pump_ = std::move(pump); }

  // Opens the register with the search rows' condition, on its last row.
  void ReloadRecords();
  // The where condition of the search rows.
  std::string SearchCommand();

  void AddRecord();  // 新增
  // Posts the row being edited; false when the duplicate question was answered No
  // (the row stays in editing).
  bool PostRecord();
  void DeleteTicked();  // 删除
  void MoveUp();
  void MoveDown();
  void DeleteBlankRecords();  // 删除空记录
  void RenumberRecords();     // 重排序号 (without its closing message)
  void RebuildNumbers();      // 重排序号
  void DeleteDuplicates();    // 删除重复记录
  void FindByName();
  void FindAgain();

  // Report files and subsystem databases (RegisterTransfer.cpp). A file that cannot be
  // opened, or a statement that fails, shows the error box and ends the step there.
  // Appends the report file's rows with fresh numbers, asking about duplicates; the
  // sender's unit stays on its rows. Reloads the register afterwards. False when a step
  // failed (the rows before it stay received).
  bool ReceiveRecords(const std::string& path);
  // Writes the rows the register shows, numbered from 1, into a fresh report file.
  bool ExportRecords(const std::string& path);
  // Appends the persons of a subsystem database through the dataset, so every row
  // gets the defaults and the post check; the number read, or -1 when the import
  // stopped (an error, or the duplicate question answered No).
  int ImportPersons(const std::string& subsystemPath);

  // The tick column (全选): ticked rows by 自动编号.
  bool IsTicked(int32_t id) const { return ticked_.count(id) > 0; }
  void SetTicked(int32_t id, bool ticked);
  const std::set<int32_t>& Ticked() const { return ticked_; }
  // A title click: the tick column ticks or unticks all, 序号 sorts by it, another
  // column sorts by it and then 序号.
  void TitleClick(const std::string& fieldName);
  // The column whose title shows the sort image, and the image's index.
  std::string SortedColumn() const;
  int SortImageIndex() const { return sortImageIndex_; }
  // Whether a cell of the column shows its value in red (an unknown treatment).
  bool CellIsRed(const std::string& column, const std::string& value) const;
  // The distinct stored treatments, for the 现享受待遇 search row's boxes.
  std::vector<std::string> TreatmentChoices();

  // The close check: false, with the offending row current, when a row leaves a
  // required column empty.
  bool AllRowsComplete();

  // The 自动编号 of the current row (0 when there is none).
  int32_t CurrentId();

 private:
  void OnAfterInsert();
  void OnBeforePost();
  void OnAfterPost();
  void OnAfterDelete();
  void FollowRowChange(platform::TRowChange change);
  std::vector<std::string> CurrentKey() const;
  std::optional<int32_t> CurrentIdOrNone() const;
  bool TryApply(std::string& failure);
  void ReadStoredRows(int32_t id);
  void ApplyDeletions(int32_t current);
  std::string KeyConditions(const std::vector<std::string>& values) const;
  void MakeFields();
  void RefreshTicks();
  bool LocateId(int32_t id);
  void LocateNamePrefix(const std::string& prefix);
  void SwapNumberWith(bool previous);
  std::string QueryString(const std::string& sql);
  int32_t QueryInteger(const std::string& sql);

  const RegisterKindInfo& info_;
  ConnectionSource connection_;
  CoverSource cover_;
  std::unique_ptr<platform::access::TADOQuery> query_;
  platform::TDataSetProvider provider_;
  platform::TClientDataSet client_;
  TccSearchFields search_;
  std::set<int32_t> ticked_;
  std::string rememberedName_;
  int sortImageIndex_ = 0;
  RegisterKeySet keys_;         // the duplicate rule's keys, kept in step with the client
  std::optional<int32_t> editedId_;  // the 自动编号 of the row being edited, as stored
  std::vector<platform::TField*> keyFields_;  // the client's key fields, once made
  platform::TField* idField_ = nullptr;
  platform::TField* approvalField_ = nullptr;  // 待遇批准文号, in the registers that have it
  bool checkDuplicates_ = true;
  bool indexesTried_ = false;  // the first load adds the indexes an older file lacks
  // While a load of every row runs: its query, whose rows the key set may take.
  platform::access::TADOQuery* loadedWhole_ = nullptr;
  bool busy_ = false;  // a delete or renumbering loop runs
  bool postingNew_ = false;    // the row being posted is a new one
  std::string deleteFailure_;  // why the table refused a deletion of the running delete
  std::function<void()> pump_;
};

}  // namespace tools::cover_register
