// A random walk over a dataset with five buffers: moves, bookmarks, appends, inserts
// and deletes, each checked against a plain vector of row ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/dataset/TDataSource.h"
#include "platform/dataset/tests/DataSetFixture.h"

using namespace platform;
using namespace platform::testing;

namespace {

class ViewLink : public TDataLink {};

// The expected state: row ids in dataset order. When the list is empty, current stays 0 and names
// no row.
struct Model {
  std::vector<int32_t> ids;
  int current = 0;  // index of the active record
  int IndexOf(int32_t id) const {
    auto it = std::find(ids.begin(), ids.end(), id);
    return it == ids.end() ? -1 : static_cast<int>(it - ids.begin());
  }
};

// A failed ASSERT leaves only this function, so the walk checks for a fatal failure after each
// step.
void ExpectSame(MemoryDataSet& ds, const Model& model, int step) {
  if (model.ids.empty()) {
    ASSERT_TRUE(ds.IsEmpty()) << step;
    return;
  }
  ASSERT_EQ(ds.ActiveRowId(), model.ids[model.current]) << "step " << step;
  ASSERT_EQ(ds.RecNo(), model.current + 1) << step;
  ASSERT_EQ(ds.RecordCount(), static_cast<int>(model.ids.size())) << step;
  // The buffered records are consecutive rows around the active one.
  const std::vector<int32_t> buffered = ds.BufferedIds();
  const int first = model.IndexOf(buffered.front());
  ASSERT_GE(first, 0) << step;
  for (size_t i = 0; i < buffered.size(); ++i)
    ASSERT_EQ(buffered[i], model.ids.at(first + i)) << "step " << step << " buffer " << i;
  // The window has to be full: five buffers, or all rows when there are fewer than five.
  ASSERT_EQ(static_cast<int>(buffered.size()), std::min<int>(5, static_cast<int>(model.ids.size()))) << step;
}

}  // namespace

TEST(DataSetRandomWalk, ActiveRecordFollowsAVectorModel) {
  auto ds = MakePeople(40);
  TDataSource source;
  source.SetDataSet(ds.get());
  ViewLink link;
  link.SetBufferCount(5);
  link.SetDataSource(&source);
  ASSERT_EQ(ds->BufferCount(), 5);

  Model model;
  model.ids = ds->ids;
  // A fixed seed repeats the same walk on each run, so a reported step number can be reproduced.
  std::mt19937 random(20240307);
  TBookmark mark;
  int32_t markId = -1;
  int nextValue = 1000;
  ExpectSame(*ds, model, -1);
  for (int step = 0; step < 3000; ++step) {
    const int n = static_cast<int>(model.ids.size());
    const int choice = static_cast<int>(random() % 100);
    if (choice < 25) {
      ds->Next();
      // Eof becomes true only when Next cannot move. Arriving on the last row leaves it false, so
      // the position before the move decides.
      EXPECT_EQ(ds->Eof(), n == 0 || model.current == n - 1) << step;
      if (model.current < n - 1) ++model.current;
    } else if (choice < 45) {
      ds->Prior();
      EXPECT_EQ(ds->Bof(), model.current == 0) << step;
      if (model.current > 0) --model.current;
    } else if (choice < 55) {
      const int distance = static_cast<int>(random() % 15) - 7;
      const int moved = ds->MoveBy(distance);
      // With 40 rows, index 38 and a distance of 5, the target is 39 and the move counts 1. The
      // inner max keeps the range valid when there are no rows.
      const int target = std::clamp(model.current + distance, 0, std::max(n - 1, 0));
      EXPECT_EQ(moved, target - model.current) << step;
      model.current = target;
    } else if (choice < 58) {
      ds->First();
      model.current = 0;
    } else if (choice < 61) {
      ds->Last();
      model.current = std::max(n - 1, 0);
    } else if (choice < 67) {
      mark = ds->GetBookmark();
      markId = n ? model.ids[model.current] : -1;
    } else if (choice < 73) {
      // The marked row may have been deleted since, or no mark taken yet.
      if (ds->BookmarkValid(mark)) {
        ds->GotoBookmark(mark);
        model.current = model.IndexOf(markId);
      }
    } else if (choice < 83) {
      ds->Append();
      ds->FieldByName("ID")->SetAsInteger(nextValue++);
      ds->Post();
      model.ids.push_back(ds->ids.back());
      model.current = static_cast<int>(model.ids.size()) - 1;
    } else if (choice < 88) {
      ds->Insert();
      ds->FieldByName("ID")->SetAsInteger(nextValue++);
      ds->Post();
      // The new row goes in front of the active one and becomes active itself, so current keeps
      // its value.
      model.ids.insert(model.ids.begin() + model.current, ds->ActiveRowId());
    } else if (n > 0) {
      ds->Delete();
      model.ids.erase(model.ids.begin() + model.current);
      // The following row moves up into the same index; after deleting the last row, the index
      // steps back by one.
      model.current = std::min(model.current, std::max(static_cast<int>(model.ids.size()) - 1, 0));
    }
    ExpectSame(*ds, model, step);
    if (::testing::Test::HasFatalFailure()) return;
  }
}
