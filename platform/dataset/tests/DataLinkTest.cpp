/*
 * Builds small memory datasets, passes them through a TDataSource to links, and compares what the
 * links were told, in order, with an expected text. A source takes a dataset and a link takes a
 * source, in either order; moves, edits and state changes then reach the link through its virtual
 * methods. The same chain serves for buffer windows, master and detail, refused circles and what
 * remains when one end is destroyed. The last two tests leave datasets aside and check ownership
 * and notification among plain components.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dataset/TDataSource.h"
#include "platform/dataset/tests/DataSetFixture.h"

using namespace platform;
using namespace platform::testing;

namespace {

// Turns each notification into a short word, so that one string comparison checks both what
// arrived and in which order.
class RecordingLink : public TDataLink {
 public:
  std::vector<std::string> events;
  // Returns only what came since the previous call, because it empties the log. Silence therefore
  // shows as an empty text.
  std::string Take() {
    std::string joined;
    for (const std::string& e : events) joined += (joined.empty() ? "" : " ") + e;
    events.clear();
    return joined;
  }

 protected:
  void ActiveChanged() override { events.push_back(Active() ? "active" : "inactive"); }
  void EditingChanged() override { events.push_back(Editing() ? "editing" : "not-editing"); }
  void DataSetChanged() override { events.push_back("changed"); }
  void DataSetScrolled(int distance) override { events.push_back("scrolled" + std::to_string(distance)); }
  // A null field stands for the record as a whole and leaves nothing after the colon, as Edit does
  // below.
  void RecordChanged(TField* field) override { events.push_back("record:" + (field ? field->FieldName() : "")); }
  void CheckBrowseMode() override { events.push_back("check"); }
  void LayoutChanged() override { events.push_back("layout"); }
  void UpdateData() override { events.push_back("update"); }
};

}  // namespace

TEST(DataLinks, RecordingLinkSeesChanges) {
  auto ds = MakePeople(5);
  TDataSource source;
  RecordingLink link;
  link.SetDataSource(&source);
  source.SetDataSet(ds.get());
  EXPECT_EQ(link.Take(), "active");
  ds->Next();
  EXPECT_EQ(link.Take(), "check scrolled1");  // one row: the row moves with the record
  ds->Edit();
  EXPECT_EQ(link.Take(), "check editing record:");
  ds->FieldByName("NAME")->SetAsString("x");
  EXPECT_EQ(link.Take(), "record:NAME");
  // The links are asked for pending values while the dataset is still in edit state, so a control
  // can still write its field. The data change is told last, after the state has changed.
  ds->Post();
  EXPECT_EQ(link.Take(), "update check not-editing changed");
  ds->Close();
  EXPECT_EQ(link.Take(), "inactive");
  ds->Open();
  EXPECT_EQ(link.Take(), "active");
}

TEST(DataLinks, DisabledControlsHearNothingThenOneChange) {
  auto ds = MakePeople(5);
  TDataSource source;
  source.SetDataSet(ds.get());
  RecordingLink link;
  link.SetDataSource(&source);
  // Drops what connecting recorded, so that the silence checked below is that of the disabled
  // period alone.
  link.Take();
  ds->DisableControls();
  ds->Next();
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("y");
  ds->Post();
  ds->Last();
  EXPECT_EQ(link.Take(), "");
  // The edit was posted before this point, so the state is browse again as it was at
  // DisableControls, and one "changed" covers both moves and the new value.
  ds->EnableControls();
  EXPECT_EQ(link.Take(), "changed");
  // Nested: only the outermost EnableControls tells the links.
  ds->DisableControls();
  ds->DisableControls();
  ds->First();
  ds->EnableControls();
  EXPECT_EQ(link.Take(), "");
  ds->EnableControls();
  EXPECT_EQ(link.Take(), "changed");
  // A state left changed is told first.
  ds->DisableControls();
  ds->Edit();
  ds->EnableControls();
  EXPECT_EQ(link.Take(), "editing changed");
}

TEST(DataLinks, BufferCountFollowsTheLinksAndRowsStayInView) {
  auto ds = MakePeople(10);
  TDataSource source;
  source.SetDataSet(ds.get());
  RecordingLink grid;
  // Asked for before the link is connected; the dataset takes the count over when the link joins
  // its source.
  grid.SetBufferCount(4);
  grid.SetDataSource(&source);
  EXPECT_EQ(ds->BufferCount(), 4);
  EXPECT_EQ(grid.RecordCount(), 4);
  EXPECT_EQ(grid.ActiveRecord(), 0);
  // Five on from ID 1 is ID 6. The four-row window scrolls just far enough to hold IDs 3 to 6,
  // which puts the active row at index 3.
  ds->MoveBy(5);
  EXPECT_EQ(grid.ActiveRecord(), 3);  // the active row is the last visible one
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 6);
  ds->MoveBy(-1);
  EXPECT_EQ(grid.ActiveRecord(), 2);
  // Setting the link's row moves the dataset too: index 0 of the window 3 to 6 is ID 3.
  grid.SetActiveRecord(0);
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 3);
  grid.SetBufferCount(1);
  EXPECT_EQ(ds->BufferCount(), 1);
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 3);
  EXPECT_EQ(grid.ActiveRecord(), 0);
  // Shrinking while the active record is the last buffered one keeps it active.
  grid.SetBufferCount(4);
  // From ID 3 this reaches ID 7, which has to sit at the last index for the shrink below to
  // threaten the active record.
  ds->MoveBy(4);
  ASSERT_EQ(grid.ActiveRecord(), 3);
  // Index 3 does not exist in a window of two, so rows are dropped from the front: 4 to 7 becomes
  // 6 and 7, with ID 7 at index 1.
  grid.SetBufferCount(2);
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 7);
  EXPECT_EQ(grid.ActiveRecord(), 1);
  EXPECT_EQ(ds->BufferedIds(), (std::vector<int32_t>{6, 7}));
  ds->Next();
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 8);
}

// A link asking for more rows than the ring holds gets the ring: its active row stays
// the dataset's active record as the ring scrolls.
TEST(DataLinks, BufferCountStopsAtTheRingsLimit) {
  // Twenty rows more than the ring can hold, so that it has to scroll even at its largest size.
  auto ds = MakePeople(TDataSet::kMaxBufferCount + 20);
  TDataSource source;
  source.SetDataSet(ds.get());
  RecordingLink grid;
  grid.SetBufferCount(TDataSet::kMaxBufferCount + 500);
  grid.SetDataSource(&source);
  EXPECT_EQ(grid.BufferCount(), TDataSet::kMaxBufferCount);
  // With a limit of K there are K + 20 rows: Last gives ID K + 20, Prior K + 19, the long move
  // back 19, and five forward 24. The result does not depend on K.
  ds->Last();
  ds->Prior();
  ds->MoveBy(-TDataSet::kMaxBufferCount);
  ds->MoveBy(5);
  const int id = ds->FieldByName("ID")->AsInteger();
  // Setting the row to its present value must move nothing. If the link's index and the dataset's
  // active buffer had drifted apart, this call would land on another ID.
  grid.SetActiveRecord(grid.ActiveRecord());
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), id);
  EXPECT_GE(grid.ActiveRecord(), 0);
  EXPECT_LT(grid.ActiveRecord(), grid.RecordCount());
  EXPECT_EQ(id, 24);
}

TEST(DataLinks, DataSourceEvents) {
  auto ds = MakePeople(3);
  TDataSource source;
  std::vector<std::string> seen;
  source.OnStateChange = [&](TDataSource& s) { seen.push_back("state" + std::to_string(s.State())); };
  source.OnDataChange = [&](TDataSource&, TField* f) { seen.push_back("data:" + (f ? f->FieldName() : "")); };
  source.OnUpdateData = [&](TDataSource&) { seen.push_back("update"); };
  source.SetDataSet(ds.get());
  ds->Next();
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("q");
  ds->Post();
  // Connecting gives state1, Next the first bare "data:", Edit state2 and a bare "data:", the
  // assignment "data:NAME", and Post the last three.
  const std::vector<std::string> expected = {"state1", "data:", "state2", "data:", "data:NAME",
                                             "update", "state1", "data:"};
  EXPECT_EQ(seen, expected);
  seen.clear();
  // Disabling is told as a change to state 0 although the dataset stays open; the Next that
  // follows is not heard.
  source.SetEnabled(false);
  ds->Next();
  EXPECT_EQ(seen, std::vector<std::string>{"state0"});
}

TEST(DataLinks, MasterLinkFollowsItsMaster) {
  auto master = MakePeople(3);
  auto detail = MakePeople(0);
  TDataSource masterSource;
  masterSource.SetDataSet(master.get());
  TMasterDataLink link(detail.get());
  std::vector<int> seen;
  int disabled = 0;
  link.OnMasterChange = [&](TMasterDataLink& l) { seen.push_back(l.Fields().at(0)->AsInteger()); };
  link.OnMasterDisable = [&](TMasterDataLink&) { ++disabled; };
  link.SetFieldNames("ID");
  EXPECT_EQ(disabled, 1);  // not connected yet: the detail is told it has no master
  // Connecting to an open master counts as a change, so the handler runs at once with the current
  // ID, 1.
  link.SetDataSource(&masterSource);
  EXPECT_EQ(seen, std::vector<int>{1});
  master->Next();
  master->Next();
  master->Prior();
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 2}));
  // A change of another field of the master is no master change.
  master->Edit();
  master->FieldByName("NAME")->SetAsString("z");
  master->FieldByName("ID")->SetAsInteger(7);
  master->Post();
  EXPECT_EQ(seen.back(), 7);
  master->Close();
  EXPECT_EQ(disabled, 2);
  EXPECT_EQ(link.GetDetailDataSet(), detail.get());
}

TEST(DataLinks, CircularLinksAreRefused) {
  auto a = MakePeople(1);
  auto b = MakePeople(1);
  a->SetName("A");
  b->SetName("B");
  TDataSource sourceA, sourceB;
  sourceB.SetDataSet(b.get());
  // sourceA has no dataset yet, so the chain is still open here. Giving it a would close the
  // circle a, sourceB, b, sourceA, a.
  a->masterSource = &sourceB;  // A takes its master values from B
  b->masterSource = &sourceA;  // and B from A's source
  EXPECT_TRUE(b->IsLinkedTo(&sourceB));
  EXPECT_EQ(ErrorOf([&] { sourceA.SetDataSet(a.get()); }), "Circular data links are not allowed.");
  EXPECT_EQ(sourceA.DataSet(), nullptr);
}

TEST(DataLinks, FreedSourceOrDataSetLeavesNoDanglingLink) {
  RecordingLink link;
  auto ds = MakePeople(2);
  {
    // This source dies at the end of the block while the link lives on, so its destruction has to
    // clear the link's pointer.
    TDataSource source;
    source.SetDataSet(ds.get());
    link.SetDataSource(&source);
    EXPECT_TRUE(link.Active());
  }
  EXPECT_EQ(link.DataSource(), nullptr);
  EXPECT_FALSE(link.Active());
  auto* source = new TDataSource;
  source->SetDataSet(ds.get());
  // The reverse case: the dataset goes first, and the surviving source must hold null and report
  // dsInactive.
  ds.reset();
  EXPECT_EQ(source->DataSet(), nullptr);
  EXPECT_EQ(source->State(), dsInactive);
  delete source;
}

TEST(Components, OwnerFreesWhatItOwnsAndListenersForget) {
  struct Watcher : TComponent {
    TComponent* watched = nullptr;
    void Notification(TComponent* c, TOperation op) override {
      if (op == opRemove && c == watched) watched = nullptr;
    }
  };
  int freed = 0;
  struct Counted : TComponent {
    int* counter;
    Counted(TComponent* owner, int* c) : TComponent(owner), counter(c) {}
    ~Counted() override { ++*counter; }
  };
  Watcher watcher;
  auto* owner = new TComponent;
  auto* child = new Counted(owner, &freed);
  new Counted(owner, &freed);
  watcher.watched = child;
  // The watcher is not owned by owner, so it registers with child to be told of its removal.
  child->FreeNotification(&watcher);
  EXPECT_EQ(owner->ComponentCount(), 2);
  delete owner;
  EXPECT_EQ(freed, 2);
  EXPECT_EQ(watcher.watched, nullptr);
}

// A component that announces itself at the end of its constructor is seen whole by
// its owner and by the owner's other components, never by itself or by components of
// another owner.
TEST(Components, AnInsertedComponentIsAnnouncedToItsOwnerAndSiblings) {
  struct Listener : TComponent {
    using TComponent::TComponent;
    std::vector<std::string> heard;
    void Notification(TComponent* c, TOperation op) override {
      if (op == opInsert) heard.push_back(c->Name());
    }
  };
  struct Announced : Listener {
    Announced(TComponent* owner, const char* name) : Listener(owner) {
      SetName(name);
      // Listeners read Name() during this call, so the name has to be set before it.
      NotifyInserted();
    }
  };
  Listener owner;
  Listener otherOwner;
  auto* sibling = new Listener(&owner);
  auto* stranger = new Listener(&otherOwner);
  auto* first = new Announced(&owner, "first");
  new Announced(&owner, "second");
  new TComponent(&owner);  // announces nothing
  Announced alone(nullptr, "alone");
  EXPECT_EQ(owner.heard, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(sibling->heard, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(first->heard, (std::vector<std::string>{"second"}));
  EXPECT_TRUE(stranger->heard.empty());
}
