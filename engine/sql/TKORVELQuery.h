#pragma once
// TKORVELQuery: the dataset over the result of one SQL text (one statement, or several
// separated by ";") run on the engine database of its database component. The text's
// ":name" places become parameters whose values travel with each execution; a master
// DataSource supplies the values of parameters the program did not set, and the
// query runs again whenever the master moves (TKORVELQueryDataLink).
//
// The prepared statement lives while the query is attached to its database: it is
// made when the query opens (or on Prepare) and freed before the query detaches.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/TKORVELDBDataSet.h"
#include "engine/sql/TKORVELQueryDataLink.h"
#include "platform/dataset/TParams.h"

namespace korvel {

class TQueryStatement;

class TKORVELQuery : public TKORVELDBDataSet {
 public:
  using TQueryProgressEvent = std::function<void(TKORVELQuery& sender, uint16_t percentDone, bool& abortQuery)>;

  explicit TKORVELQuery(platform::TComponent* owner = nullptr);
  ~TKORVELQuery() override;

  // Always "3.12".
  std::string EngineVersion() const { return "3.12"; }

  // The statement text. A different text closes the query, gives up its statement and
  // (with ParamCheck) parses the parameters again, keeping the values of equally
  // named ones.
  const std::string& SQL() const { return sql_; }
  void SetSQL(const std::string& text);
  bool ParamCheck() const { return paramCheck_; }
  void SetParamCheck(bool value) { paramCheck_ = value; }
  platform::TParams& Params() { return params_; }
  // Copies the values of equally named parameters.
  void SetParams(const platform::TParams& values) { params_.AssignValues(values); }
  platform::TParam& ParamByName(std::string_view name) { return params_.ParamByName(name); }

  // The master dataset's source for the values of parameters not set by the program.
  platform::TDataSource* DataSource() const { return dataLink_.DataSource(); }
  void SetDataSource(platform::TDataSource* source);

  bool RequestLive() const { return requestLive_; }
  void SetRequestLive(bool value) { requestLive_ = value; }
  // -1: no limit.
  int32_t MaxRowCount() const { return maxRowCount_; }
  void SetMaxRowCount(int32_t value);
  // Also True after an open whose result cursor is read-only.
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);

  TQueryProgressEvent OnQueryProgress;

  // Prepares the statement ahead of opening; it stays prepared until Unprepare, a new
  // text or an SQL error.
  void Prepare();
  void Unprepare();
  bool Prepared() const { return prepared_; }

  // --- Framework operations --------------------------------------------------------------
  void SetDatabaseName(const std::string& value) override;
  void CloseAndUnprepare() override;
  void SetUseFlag(int flag, bool on) override;
  platform::TDataSource* GetDataSource() override { return DataSource(); }
  void GetDetailLinkFields(std::vector<platform::TField*>& masterFields,
                           std::vector<platform::TField*>& detailFields) override;

 protected:
  TDataCursor* CreateCursor() override;
  bool GetCanModify() override;

 private:
  friend class TKORVELQueryDataLink;

  void SQLChanged();
  void SetPrepared(bool prepare);
  void MakeStatement();
  // Runs the statement with the current parameter values; its result cursor or nullptr.
  TDataCursor* ExecuteStatement();
  TDataCursor* ExecuteWithParams();
  // Parameters the program did not set take the value of the master's field of their name.
  void SetParamsFromMaster();
  // The master moved or changed: run the query again on its new values.
  void RefreshParams();

  std::string sql_;
  // The text with its parameters turned into "?" places.
  std::string processedSql_;
  platform::TParams params_;
  bool paramCheck_ = true;
  bool requestLive_ = false;
  int32_t maxRowCount_ = -1;
  bool readOnly_ = false;

  std::unique_ptr<TQueryStatement> statement_;
  bool prepared_ = false;
  int32_t rowsAffected_ = 0;
  double executionTime_ = 0;

  TKORVELQueryDataLink dataLink_;
};

}  // namespace korvel
