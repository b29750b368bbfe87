#pragma once
// TKORVELDBDataSet: an engine dataset that reaches its table through a database
// component. It names the database (DatabaseName) and the session (SessionName) and is
// attached to that database while any of its use flags is set: the open cursor, a
// prepared statement, a table file operation, or reading definitions through a
// temporary cursor. Attaching opens the database (a temporary one for a folder name);
// detaching hands it back to its session.

#include <bitset>
#include <string>
#include <type_traits>

#include "engine/sql/TKORVELDataSet.h"

namespace korvel {

class TDataDirectory;
class TKORVELDatabase;

class TKORVELDBDataSet : public TKORVELDataSet {
 public:
  // What keeps the dataset attached to its database.
  enum TUseFlag {
    ufCursor = 0,
    ufStatement = 1,
    ufFileOperation = 3,
    ufFieldDefs = 4,
    ufIndexDefs = 5,
    kUseFlagCount = 16
  };

  explicit TKORVELDBDataSet(platform::TComponent* owner = nullptr);
  ~TKORVELDBDataSet() override;

  const std::string& DatabaseName() const { return databaseName_; }
  // Only while closed and detached. Release 3.24 reads '/' as '\'.
  virtual void SetDatabaseName(const std::string& value);
  const std::string& SessionName() const { return sessionName_; }
  void SetSessionName(const std::string& value);
  // Used by the session component: the auto-session's name, taken as it is when the
  // dataset joins the session's owner.
  void TakeSessionName(const std::string& value) { sessionName_ = value; }

  // The database while attached, else nullptr.
  TKORVELDatabase* Database() const { return database_; }
  bool UseFlag(int flag) const { return useFlags_.test(static_cast<size_t>(flag)); }

  // Closes the dataset (a query also gives up its prepared statement). The database
  // calls it when it closes.
  virtual void CloseAndUnprepare() { Close(); }
  // The first flag set attaches to the database, clearing the last detaches.
  virtual void SetUseFlag(int flag, bool on);

 protected:
  void OpenCursor(bool infoQuery) override;
  void CloseCursor() override;

  // Runs `work` with a use flag set, clearing it afterwards also when `work` fails.
  template <typename Work>
  auto WithUseFlag(int flag, Work&& work) -> decltype(work()) {
    SetUseFlag(flag, true);
    try {
      if constexpr (std::is_void_v<decltype(work())>) {
        work();
        SetUseFlag(flag, false);
      } else {
        auto result = work();
        SetUseFlag(flag, false);
        return result;
      }
    } catch (...) {
      SetUseFlag(flag, false);
      throw;
    }
  }

  // The engine database of the attached database (nullptr when it has none).
  TDataDirectory* DatabaseHandle() const;

 private:
  void Attach();
  void Detach();

  TKORVELDatabase* database_ = nullptr;
  std::bitset<kUseFlagCount> useFlags_;
  std::string databaseName_;
  std::string sessionName_;
};

}  // namespace korvel
