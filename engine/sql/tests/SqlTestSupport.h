#pragma once
// Shared pieces of the SQL tests: a statement on a database that needs no tables,
// in a chosen release, and the outcome of preparing a text.

#include <gtest/gtest.h>

#include "engine/sql/tests/ReleaseName.h"

#include <memory>
#include <string>

#include "engine/base/EKORVELEngineError.h"
#include "engine/base/EngineRelease.h"
#include "engine/expr/TExpTokenStack.h"
#include "engine/sql/TQueryStatement.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataSession.h"

namespace korvel::test {

class StatementFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeExpTokenStack();
    statement = std::make_unique<TQueryStatement>(database);
  }
  void TearDown() override {
    statement.reset();
    FinalizeExpTokenStack();
    SetEngineRelease(EngineRelease::R312);
  }

  // Parses `text` (its tables are not opened); "" when it parses, else the message
  // of the error (which must be the SQL parse error with no table named).
  std::string PrepareOutcome(const std::string& text) {
    try {
      statement->ParseFirstStatement(text);
      statement->AfterParse(false);
      return "";
    } catch (const EKORVELEngineError& e) {
      EXPECT_EQ(e.ErrorCode, 11949) << text;
      return e.ErrorMessage;
    }
  }

  // Prepares a text that must parse and returns the master query.
  TDataQuery& Parsed(const std::string& text) {
    EXPECT_EQ(PrepareOutcome(text), "") << text;
    return *statement->MasterQuery;
  }

  TDataSession session;
  TDataDirectory database{session, "DB", "C:\\data\\"};
  std::unique_ptr<TQueryStatement> statement;
};

// The same fixture run in both releases.
class BothReleasesFixture : public StatementFixture, public ::testing::WithParamInterface<EngineRelease> {
 protected:
  void SetUp() override {
    SetEngineRelease(GetParam());
    StatementFixture::SetUp();
  }
};

}  // namespace korvel::test
