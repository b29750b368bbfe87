/*
 * Checks how a move in one of the three books A, B and B-A is carried to the other two.
 * SyncedSelection turns a selection on sheets 1 and 6 into the matching one of another book, or
 * gives nothing. HandOverSelection and HandOverTopLeft run from the books' own change events and
 * pass on sheet, selection and scroll position. A view takes part as a sender only while its sync
 * flag is on.
 */
#include "tools/compare/ComparisonSync.h"

#include <gtest/gtest.h>


namespace tools::compare {
namespace {

constexpr ComparisonKind A = ComparisonKind::A, B = ComparisonKind::B, D = ComparisonKind::Difference;

// On sheet 1 A's column G pairs with column C of B and B-A in rows 7 to 10, so "$G$8" becomes
// "$C$8" with its dollar signs kept. Between B and B-A the cell stays the same. Ranges,
// half-absolute forms such as "$G8" and cells outside the pairs give no value.
TEST(ComparisonSyncTest, SheetsOneAndSixMoveBetweenTheirCountColumns) {
  const struct {
    int sheet;
    ComparisonKind from, to;
    const char* selection;
    std::optional<std::string> synced;
  } cases[] = {
      {1, A, B, "A11", "A11"},     {1, B, A, "$C$11", "$C$11"},  {1, A, D, "B11", "B11"},
      {1, A, B, "$G$8", "$C$8"},  {1, A, D, "G7", "C7"},         {1, A, B, "G10", "C10"},
      {1, A, B, "G11", {}},        {1, A, B, "G6", {}},           {1, A, B, "$G8", {}},
      {1, B, A, "C9", "G9"},       {1, B, D, "C9", "C9"},         {1, D, A, "$C$10", "$G$10"},
      {1, D, B, "C7", "C7"},       {1, B, A, "D9", {}},           {1, A, B, "C8", {}},
      {1, B, A, "C7:C8", {}},      {6, A, B, "R16", "E16"},       {6, A, D, "$R$7", "$E$7"},
      {6, B, A, "E12", "R12"},     {6, D, B, "E12", "E12"},       {6, A, B, "R17", {}},
      {6, A, B, "A11", {}},        {6, B, A, "R9", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SyncedSelection(c.sheet, c.from, c.to, c.selection), c.synced)
        << c.sheet << " " << static_cast<int>(c.from) << "->" << static_cast<int>(c.to) << " " << c.selection;
}

// Three books of seven sheets but B-A of five; each tells its own changes.
class HandOverTest : public ::testing::Test {
 protected:
  // Each handler captures its own view as the sender. The kinds must be set before a test moves
  // anything, because the column pairs depend on them.
  void SetUp() override {
    for (ComparisonView* view : views_) {
      platform::Workbook book;
      book.sheets.resize(view == &d_ ? 5 : 7);
      view->book.SetBook(book);
      view->book.SelChange = [this, view] { HandOverSelection(*view, views_); };
      view->book.TopLeftChanged = [this, view] { HandOverTopLeft(*view, views_); };
    }
    a_.kind = A;
    b_.kind = B;
    d_.kind = D;
  }

  ComparisonView a_, b_, d_;
  std::vector<ComparisonView*> views_{&a_, &b_, &d_};
};

TEST_F(HandOverTest, ASelectionOnSheetOneMovesTheOthersToTheirColumn) {
  a_.book.SetTopRow(4);
  a_.book.SetSelection("$G$8");
  EXPECT_EQ(b_.book.Selection(), "$C$8");
  EXPECT_EQ(d_.book.Selection(), "$C$8");
  EXPECT_EQ(b_.book.TopRow(), 4);
  b_.book.SetSelection("C9");
  EXPECT_EQ(a_.book.Selection(), "G9");
  EXPECT_EQ(d_.book.Selection(), "C9");
  // Another cell of sheet 1 changes only the others' sheet.
  b_.book.SetSheet(3);
  // Going to sheet 3 took a_ along, so this is a real change of sheet; setting the sheet a book
  // already shows tells nothing.
  a_.book.SetSheet(1);
  EXPECT_EQ(b_.book.Sheet(), 1);
  // D9 has no partner column, so the others keep G9 and C9 from before.
  b_.book.SetSelection("D9");
  EXPECT_EQ(a_.book.Selection(), "G9");
  EXPECT_EQ(d_.book.Selection(), "C9");
  // A flag left off after a hand-over would silence that view from then on.
  EXPECT_TRUE(a_.sync && b_.sync && d_.sync);
}

TEST_F(HandOverTest, OtherSheetsFollowWhereTheyHaveTheSheet) {
  a_.book.SetSheet(3);
  EXPECT_EQ(b_.book.Sheet(), 3);
  EXPECT_EQ(d_.book.Sheet(), 3);
  a_.book.SetSelection("E12:F13");
  EXPECT_EQ(b_.book.Selection(), "E12:F13");
  EXPECT_EQ(d_.book.Selection(), "E12:F13");
  b_.book.SetSheet(7);  // B-A has five sheets
  EXPECT_EQ(a_.book.Sheet(), 7);
  EXPECT_EQ(d_.book.Sheet(), 3);
  // A scroll hands over the first visible cell, on the others' own sheet.
  d_.sync = false;  // moved alone
  d_.book.SetSheet(2);
  d_.sync = true;
  // a_ is on sheet 7 as well and follows to row 30, column 4; d_ is on sheet 2 and stays at row 1.
  b_.book.SetTopLeft(30, 4);
  EXPECT_EQ(a_.book.TopRow(), 30);
  EXPECT_EQ(a_.book.LeftCol(), 4);
  EXPECT_EQ(d_.book.TopRow(), 1);  // sheet 7 is past B-A's sheets
  // Now all three books show sheet 2, so the next scroll reaches B-A too.
  b_.book.SetSheet(2);
  b_.book.SetTopLeft(12, 2);
  EXPECT_EQ(d_.book.Sheet(), 2);
  EXPECT_EQ(d_.book.TopRow(), 12);
  // A view whose flag is off hands nothing on.
  a_.sync = false;
  a_.book.SetTopLeft(40, 1);
  EXPECT_EQ(b_.book.TopRow(), 12);
}

}  // namespace
}  // namespace tools::compare
