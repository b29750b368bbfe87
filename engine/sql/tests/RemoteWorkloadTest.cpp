// The remote differential: one workload of record changes with memos, reads ahead,
// bookmarks, search, ranges and clones, both kinds of filters, transactions, SQL with
// parameters and a progress callback, table requests and a restructure answering the
// server's questions. It runs remotely against the engine server program, for each
// server band and both transports, and locally on the folder the server got a copy
// of; what each step saw (rows, counts, error codes) and the tables left must be the
// same.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/sql/tests/RemoteStatementFixture.h"
#include "engine/storage/tests/RemoteCursorWorkload.h"

using namespace korvel;
using namespace korvel::test;

namespace {

struct Band {
  int64_t serverVersion;
  bool lan;
};

void PrintTo(const Band& band, std::ostream* out) {
  *out << band.serverVersion << (band.lan ? " LAN" : " Internet");
}

struct SqlStep {
  const char* text;
  ParamValues params;
  bool live = false;
  // A progress handler that stops the run halfway.
  bool stopHalfway = false;
};

class RemoteWorkloadTest : public RemoteStatementFixture, public ::testing::WithParamInterface<Band> {
 protected:
  void SetUp() override {
    RemoteStatementFixture::SetUp();
    MakeStaffTable(*directory);
  }

  // Runs a statement and notes its outcome with the rows of its result.
  void RunSql(TDataDirectory& database, const SqlStep& step, WorkloadLog& log) {
    progress = nullptr;
    if (step.stopHalfway) progress = [](int32_t percent, bool& continueRun) { continueRun = percent < 50; };
    std::unique_ptr<TQueryStatement> held;
    std::ostringstream line;
    line << step.text << ": " << RunOn(database, held, step.text, step.params, step.live);
    log.push_back(line.str());
  }

  void SqlSteps(TDataDirectory& database, WorkloadLog& log) {
    const SqlStep steps[] = {
        {"INSERT INTO People (Name, Age) VALUES (?, ?)", ParamValues().Text("New", 20).Integer(99)},
        {"UPDATE People SET Age = Age + ? WHERE Age < ?", ParamValues().Integer(100).Integer(11)},
        {"DELETE FROM People WHERE Age > ? AND Age < ?", ParamValues().Integer(20).Integer(31)},
        {"SELECT Name, Age FROM People WHERE Age > ? ORDER BY Age DESC", ParamValues().Integer(95)},
        {"SELECT * FROM People WHERE Age > ? AND Age < ?", ParamValues().Integer(40).Integer(45), true},
        {"SELECT COUNT(*) AS N FROM People WHERE Age > ?", ParamValues().Integer(50)},
        {"SELECT Name, Num FROM Staff WHERE Num < ? ORDER BY Name", ParamValues().Integer(100)},
        {"SELECT * FROM Missing", {}},
        {"SELECT Nothing FROM People", {}},
        {"UPDATE People SET", {}},
        {"DROP TABLE Missing", {}},
        {"UPDATE People SET Age = Age + 1000", {}, false, true},
        {"START TRANSACTION", {}},
        {"UPDATE People SET Age = 0", {}},
        {"ROLLBACK", {}},
        {"START TRANSACTION; DELETE FROM People WHERE Age < ?", ParamValues().Integer(40)},
        {"COMMIT", {}},
        {"SELECT COUNT(*) AS N FROM People", {}},
    };
    for (const SqlStep& step : steps) RunSql(database, step, log);
  }

  WorkloadLog Workload(TDataDirectory& database, bool remoteRun) {
    WorkloadLog log;
    RecordSteps(database, log, remoteRun);
    SearchSteps(database, log);
    SqlSteps(database, log);
    RestructureSteps(database, log);
    TableSteps(database, log);
    return log;
  }

  // Staff's rows in a folder, read by a local session.
  std::vector<std::string> StaffRowsIn(const std::string& winFolder) {
    TDataDirectory* back = session->OpenDirectory("Back", winFolder, false);
    std::vector<std::string> rows = StaffRows(*back);
    session->CloseDirectory(back, false);
    return rows;
  }
};

TEST_P(RemoteWorkloadTest, GivesWhatTheLocalRunGives) {
  StartServer(GetParam().serverVersion, "", GetParam().lan);
  const WorkloadLog remoteLog = Workload(*remote, true);
  StopServer();
  const WorkloadLog localLog = Workload(*directory, false);
  // Line by line, so that a difference names its step.
  ASSERT_EQ(remoteLog.size(), localLog.size()) << ::testing::PrintToString(remoteLog);
  for (size_t i = 0; i < localLog.size(); ++i) EXPECT_EQ(remoteLog[i], localLog[i]);
  EXPECT_EQ(ServerTable("People"), LocalTable("People"));
  EXPECT_EQ(StaffRowsIn(serverRoot->Win("Sales")), StaffRows(*directory));
}

INSTANTIATE_TEST_SUITE_P(Bands, RemoteWorkloadTest,
                         ::testing::ValuesIn([] {
                           std::vector<Band> bands;
                           for (int64_t version : kBands) {
                             for (bool lan : {true, false}) bands.push_back(Band{version, lan});
                           }
                           return bands;
                         }()),
                         [](const ::testing::TestParamInfo<Band>& info) {
                           return "Server" + std::to_string(info.param.serverVersion) +
                                  (info.param.lan ? "Lan" : "Internet");
                         });

}  // namespace
