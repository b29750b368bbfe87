/*
 * Checks which events a dataset raises, in what order, and how handlers influence the operation
 * that called them. EventLog collects event names in a list that the tests read and empty after an
 * operation. A table of cases makes one step fail on purpose and lets the error handler choose
 * between fail, abort and retry. The remaining tests cover a field computed in a handler and a
 * handler that throws in the middle of an insert.
 */
#include <gtest/gtest.h>

#include "platform/dataset/tests/DataSetFixture.h"
#include "platform/errors/EAbort.h"
#include "platform/errors/EDatabaseError.h"

using namespace platform;
using namespace platform::testing;

namespace {

// Records every dataset event by name.
struct EventLog {
  std::vector<std::string> events;
  void Attach(TDataSet& ds) {
    // A factory: each call returns a handler with its own name. Only the pointer is kept, which is
    // enough because the names are string literals.
    auto rec = [this](const char* name) { return [this, name](TDataSet&) { events.push_back(name); }; };
    ds.BeforeOpen = rec("BeforeOpen");
    ds.AfterOpen = rec("AfterOpen");
    ds.BeforeClose = rec("BeforeClose");
    ds.AfterClose = rec("AfterClose");
    ds.BeforeInsert = rec("BeforeInsert");
    ds.AfterInsert = rec("AfterInsert");
    ds.BeforeEdit = rec("BeforeEdit");
    ds.AfterEdit = rec("AfterEdit");
    ds.BeforePost = rec("BeforePost");
    ds.AfterPost = rec("AfterPost");
    ds.BeforeCancel = rec("BeforeCancel");
    ds.AfterCancel = rec("AfterCancel");
    ds.BeforeDelete = rec("BeforeDelete");
    ds.AfterDelete = rec("AfterDelete");
    ds.BeforeScroll = rec("BeforeScroll");
    ds.AfterScroll = rec("AfterScroll");
    ds.BeforeRefresh = rec("BeforeRefresh");
    ds.AfterRefresh = rec("AfterRefresh");
    // Fills ID as well as logging, because ID is required and the test posts its appended row
    // without setting it.
    ds.OnNewRecord = [this](TDataSet& d) {
      events.push_back("OnNewRecord");
      d.FieldByName("ID")->SetAsInteger(99);
    };
  }
  std::string Take() {
    std::string joined;
    for (const std::string& e : events) joined += (joined.empty() ? "" : " ") + e;
    events.clear();
    return joined;
  }
};

}  // namespace

TEST(DataSetEvents, OrderOfOpenAppendEditCancelDeleteClose) {
  auto ds = MakePeople(2);
  // MakePeople returns an open dataset; closing it before the log is attached lets the test trace
  // Open from the start.
  ds->Close();
  EventLog log;
  log.Attach(*ds);
  ds->Open();
  EXPECT_EQ(log.Take(), "BeforeOpen AfterOpen AfterScroll");
  ds->Append();
  EXPECT_EQ(log.Take(), "BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll");
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 99);
  EXPECT_FALSE(ds->Modified());  // values set by OnNewRecord do not count as changes
  ds->Post();
  EXPECT_EQ(log.Take(), "BeforePost AfterPost");
  ds->Edit();
  EXPECT_EQ(log.Take(), "BeforeEdit AfterEdit");
  ds->Cancel();
  EXPECT_EQ(log.Take(), "BeforeCancel AfterCancel");
  ds->Insert();
  log.Take();
  ds->Cancel();
  // Cancelling an insert leaves the new row for another record, so the scroll events appear.
  // Cancelling an edit, as above, stays on its record and raises none.
  EXPECT_EQ(log.Take(), "BeforeCancel BeforeScroll AfterCancel AfterScroll");
  ds->Delete();
  EXPECT_EQ(log.Take(), "BeforeDelete BeforeScroll AfterDelete AfterScroll");
  ds->Refresh();
  EXPECT_EQ(log.Take(), "BeforeRefresh AfterRefresh");
  ds->Close();
  EXPECT_EQ(log.Take(), "BeforeClose AfterClose");
}

TEST(DataSetEvents, ErrorEventActions) {
  // One operation whose first attempt fails. The error is the text that finally leaves the call,
  // empty when the retry succeeds, and the state is the one the dataset is left in.
  struct Case {
    const char* operation;
    TDataAction action;
    const char* events;
    const char* error;
    TDataSetState state;
  };
  // A post that fails or is aborted stays in dsEdit with its change pending, and an edit that
  // fails never leaves dsBrowse. The After events appear only in the retry cases.
  const Case cases[] = {
      {"post", daFail, "BeforePost PostError", "refused", dsEdit},
      {"post", daAbort, "BeforePost PostError", "Operation aborted", dsEdit},
      {"post", daRetry, "BeforePost PostError AfterPost", "", dsBrowse},
      {"edit", daFail, "BeforeEdit EditError", "refused", dsBrowse},
      {"edit", daAbort, "BeforeEdit EditError", "Operation aborted", dsBrowse},
      {"edit", daRetry, "BeforeEdit EditError AfterEdit", "", dsEdit},
      {"delete", daFail, "BeforeDelete BeforeScroll DeleteError", "refused", dsBrowse},
      {"delete", daAbort, "BeforeDelete BeforeScroll DeleteError", "Operation aborted", dsBrowse},
      {"delete", daRetry, "BeforeDelete BeforeScroll DeleteError AfterDelete AfterScroll", "", dsBrowse},
  };
  for (const Case& c : cases) {
    auto ds = MakePeople(2);
    const std::string op = c.operation;
    // Post needs a pending edit. It is made before the log is attached, so that its own events
    // stay out of the expected text.
    if (op == "post") {
      ds->Edit();
      ds->FieldByName("NAME")->SetAsString("x");
    }
    EventLog log;
    log.Attach(*ds);
    int failures = 0;
    // The counter makes only the first attempt throw. A hook that threw each time would have the
    // retry case failing again and again.
    ds->failBefore = [&](const std::string& step) {
      if (step == op && failures++ == 0) throw EDatabaseError("refused");
    };
    auto handler = [&, c](const char* name) {
      // The handler answers through its last argument. It logs into the same list as the other
      // events, which shows the error falling between the Before and After events.
      return [&log, name, action = c.action](TDataSet&, EDatabaseError& e, TDataAction& a) {
        EXPECT_STREQ(e.what(), "refused");
        log.events.push_back(name);
        a = action;
      };
    };
    ds->OnPostError = handler("PostError");
    ds->OnEditError = handler("EditError");
    ds->OnDeleteError = handler("DeleteError");
    bool aborted = false;
    const std::string error = ErrorOf([&] {
      // ErrorOf keeps only the message, so the exception's type is noted here before it is thrown
      // on.
      try {
        if (op == "post") ds->Post();
        if (op == "edit") ds->Edit();
        if (op == "delete") ds->Delete();
      } catch (const EAbort&) {
        aborted = true;
        throw;
      }
    });
    EXPECT_EQ(log.Take(), c.events) << op << " " << c.action;
    EXPECT_EQ(error, c.error) << op << " " << c.action;
    EXPECT_EQ(aborted, c.action == daAbort);
    EXPECT_EQ(ds->State(), c.state) << op << " " << c.action;
  }
}

TEST(DataSetEvents, CalculatedFieldsFollowTheRecord) {
  auto ds = std::make_unique<MemoryDataSet>(std::vector<Column>{{"ID", ftInteger, 0, true}});
  // A code-made data field and a calculated one.
  auto* id = new TIntegerField(ds.get());
  id->SetFieldName("ID");
  id->SetDataSet(ds.get());
  auto* twice = new TIntegerField(ds.get());
  twice->SetFieldName("TWICE");
  twice->SetFieldKind(fkCalculated);
  twice->SetDataSet(ds.get());
  int calls = 0;
  ds->OnCalcFields = [&](TDataSet& d) {
    ++calls;
    // A new row has no ID yet; the test for null leaves TWICE alone until there is a number to
    // double.
    if (!d.FieldByName("ID")->IsNull()) d.FieldByName("TWICE")->SetAsInteger(2 * d.FieldByName("ID")->AsInteger());
  };
  ds->Open();
  EXPECT_FALSE(ds->DefaultFields());
  EXPECT_EQ(ds->CalcFieldsSize(), 5);
  ds->Append();
  ds->FieldByName("ID")->SetAsInteger(21);
  EXPECT_EQ(ds->FieldByName("TWICE")->AsInteger(), 42);  // recomputed on the field change
  EXPECT_TRUE(ds->Modified());  // the recalculation keeps the change counted
  ds->Post();
  EXPECT_EQ(ds->FieldByName("TWICE")->AsInteger(), 42);
  // A changed row left without Post (a grid moving on, a new row) is posted, not dropped.
  ds->Edit();
  ds->FieldByName("ID")->SetAsInteger(22);
  ds->CheckBrowseMode();
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 22);
  EXPECT_EQ(ds->FieldByName("TWICE")->AsInteger(), 44);
  EXPECT_GT(calls, 0);
  // The dataset is in browse state, so a direct write is refused even for the field that the
  // handler fills during a recalculation.
  EXPECT_EQ(ErrorOf([&] { ds->FieldByName("TWICE")->SetAsInteger(1); }), "Dataset not in edit or insert mode");
  ds->Close();
  EXPECT_EQ(ds->FieldCount(), 2);  // code-made fields stay when the dataset closes
}

TEST(DataSetEvents, FailingNewRecordHandlerLeavesBrowseState) {
  auto ds = MakePeople(2);
  // Starting from the second row shows that the failed insert returns to the old position, not
  // just to the first record.
  ds->Next();
  ds->OnNewRecord = [](TDataSet&) { throw EDatabaseError("no new records"); };
  EXPECT_EQ(ErrorOf([&] { ds->Insert(); }), "no new records");
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 2);
  EXPECT_EQ(ds->RecordCount(), 2);
}
