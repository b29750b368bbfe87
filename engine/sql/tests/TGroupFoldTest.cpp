// TGroupFold: rows fall into groups exactly where their group fields' keys agree, a
// group keeps its first row and has the later ones added in order, and a full fold
// refuses only new groups.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/FieldTypes.h"
#include "engine/sql/TGroupFold.h"
#include "engine/storage/tests/CursorFixture.h"

namespace korvel {
namespace {

// Records of two fields: a group number (field 1, NULL when absent) and a value.
class GroupFoldTest : public ::testing::Test {
 protected:
  GroupFoldTest() : fields_(test::LayFields({test::IntegerField("g"), test::IntegerField("v")})) {}

  std::vector<uint8_t> Record(const int32_t* group, int32_t value) const {
    std::vector<uint8_t> record(kRecordSize, 0);
    if (group != nullptr) Put(fields_[0], record, *group);
    Put(fields_[1], record, value);
    return record;
  }
  static void Put(const TFieldDescriptor& field, std::vector<uint8_t>& record, int32_t value) {
    record[field.Offset] = 1;
    std::memcpy(&record[field.Offset + 1], &value, 4);
  }
  int32_t ValueOf(const uint8_t* record) const {
    int32_t value = 0;
    std::memcpy(&value, record + fields_[1].Offset + 1, 4);
    return value;
  }

  // Folds the rows, a group's value the sum of its rows' values; how many were refused.
  int FoldAll(TGroupFold& fold, const std::vector<std::vector<uint8_t>>& rows) const {
    int refused = 0;
    for (const std::vector<uint8_t>& row : rows) {
      const bool held = fold.Fold(row.data(), [this](const uint8_t* added, uint8_t* group) {
        const int32_t sum = ValueOf(group) + ValueOf(added);
        std::memcpy(group + fields_[1].Offset + 1, &sum, 4);
      });
      if (!held) ++refused;
    }
    return refused;
  }

  static constexpr size_t kRecordSize = 19;
  std::vector<TFieldDescriptor> fields_;
};

TEST_F(GroupFoldTest, GroupsInOrderOfTheirFirstRows) {
  const int32_t one = 1, two = 2, zero = 0;
  TGroupFold fold({fields_[0]}, kRecordSize, 1 << 20);
  // A NULL group and a group of 0 are two groups, as their keys differ.
  EXPECT_EQ(FoldAll(fold, {Record(&two, 5), Record(&one, 7), Record(nullptr, 1), Record(&two, 10),
                           Record(&zero, 3), Record(nullptr, 2), Record(&one, 100)}),
            0);
  ASSERT_EQ(fold.Count(), 4u);
  const std::vector<int32_t> sums = {15, 107, 3, 3};
  for (size_t n = 0; n < fold.Count(); ++n) EXPECT_EQ(ValueOf(fold.Row(n)), sums[n]) << n;
  EXPECT_EQ(fold.Row(2)[fields_[0].Offset], 0) << "the NULL group keeps its NULL";
}

TEST_F(GroupFoldTest, FullFoldRefusesOnlyNewGroups) {
  // Room for a few groups only: a group held keeps taking rows, a new one is refused.
  TGroupFold fold({fields_[0]}, kRecordSize, 800);
  std::vector<std::vector<uint8_t>> rows;
  for (int32_t g = 0; g < 40; ++g) rows.push_back(Record(&g, 1));
  const int refusedFirst = FoldAll(fold, rows);
  const size_t held = fold.Count();
  ASSERT_GT(held, 0u);
  ASSERT_GT(refusedFirst, 0);
  EXPECT_EQ(held + static_cast<size_t>(refusedFirst), 40u);
  EXPECT_EQ(FoldAll(fold, rows), refusedFirst);
  EXPECT_EQ(fold.Count(), held);
  for (size_t n = 0; n < held; ++n) EXPECT_EQ(ValueOf(fold.Row(n)), 2) << n;
}

}  // namespace
}  // namespace korvel
