// Filters over indexes the plain equivalence cases leave out: case-blind indexes
// (UPPER of a column, GBK characters whose trail byte is an ASCII letter), indexes
// of two fields, descending indexes, tables with deleted slots; and a
// replaced filter expression seen by the filters that run after it.

#include <set>
#include "engine/base/FieldTypes.h"
#include "engine/storage/tests/CursorFixture.h"
#include "platform/text/Gbk.h"

using namespace korvel;
using namespace korvel::test;

namespace {
constexpr uint8_t kTextSize = 8;
std::vector<uint8_t> Row(std::optional<int32_t> i, std::optional<std::string> s) {
  std::vector<uint8_t> bytes(5 + kTextSize + 2, 0);
  if (i) { bytes[0] = 1; std::memcpy(&bytes[1], &*i, 4); }
  if (s) { bytes[5] = 1; std::memcpy(&bytes[6], s->data(), std::min<size_t>(s->size(), kTextSize)); }
  return bytes;
}
class CursorFilterIndexesTest : public CursorTest {
 protected:
  void Make(const std::string& name, uint16_t language, int kind) {
    TTableDefinition d;
    d.LanguageId = language;
    d.Fields = LayFields({IntegerField("I"), StringField("S", kTextSize)});
    d.PrimaryIndex = TIndexDescriptor();
    if (kind == 1) { TIndexDescriptor b = IndexOn(d.Fields, "CiS", {2}, false); b.CaseInsensitive = true; d.SecondaryIndexes = {b}; }
    if (kind == 2) d.SecondaryIndexes = {IndexOn(d.Fields, "SI", {2, 1}, false), IndexOn(d.Fields, "IS", {1, 2}, false)};
    if (kind == 3) { TIndexDescriptor b = IndexOn(d.Fields, "CiSd", {2}, false, true); b.CaseInsensitive = true; d.SecondaryIndexes = {b, IndexOn(d.Fields, "Sd", {2}, false, true), IndexOn(d.Fields, "Id", {1}, false, true)}; }
    // Unique keys of I, ascending and descending, beside the case-blind and the descending orders of S.
    if (kind == 4) {
      d.PrimaryIndex = IndexOn(d.Fields, "", {1}, true);
      TIndexDescriptor b = IndexOn(d.Fields, "CiS", {2}, false);
      b.CaseInsensitive = true;
      d.SecondaryIndexes = {b, IndexOn(d.Fields, "Sd", {2}, false, true), IndexOn(d.Fields, "Iud", {1}, true, true)};
    }
    MakeTable(name, d);
  }
  static std::set<int32_t> Visible(TDataCursor& c) {
    std::set<int32_t> s; c.SetToBegin();
    while (c.GetNextRecord(nullptr) == 0) { s.insert(c.GetPhysicalRecordNo()); if (s.size() > 1000) break; }
    return s;
  }
  static std::set<int32_t> Filtered(TDataCursor& c, const std::string& t, bool ci, uint8_t& level) {
    TFilter* f = c.AddFilter(t, {.CaseInsensitive = ci});
    level = f->OptimizationLevel();
    c.ActivateFilter(f);
    auto r = Visible(c);
    EXPECT_EQ(c.GetRecordCount(), (int32_t)r.size()) << t;
    c.DropFilter(f);
    return r;
  }
};

// The same rows from the indexes as from the records.
TEST_F(CursorFilterIndexesTest, IndexedRowsEqualRecordRows) {
  const std::vector<std::string> texts = {"ab", "AB", "Ab", "a", "A", "b", "B", "", "\x81\x41", "\x81\x61", "\x81\x61z", "\x81\x41Z", "zz", "aB\x81\x61"};
  std::vector<std::string> filters;
  for (const char* op : {"=", "<>", "<", ">=", "<=", ">"}) for (const char* k : {"'ab'", "'AB'", "'\x81\x61'", "'\x81\x41'", "'a*'", "'A*'", "'\x81\x61*'", "'\x81\x41*'"})
    filters.push_back(std::string("S ") + op + " " + k);
  for (const char* f : {"UPPER(S) = 'AB'", "UPPER(S) = 'ab'", "UPPER(S) = '\x81\x61'", "UPPER(S) = '\x81\x41'", "UPPER(S) <> 'AB'", "UPPER(S) > 'A'", "S LIKE 'a%'", "S LIKE 'A%'", "S IN ('ab', '\x81\x61')", "S BETWEEN 'a' AND 'b'", "S = 'ab' AND I = 1", "I = 1 AND S >= 'a'", "I > 0", "I < 2", "I <= 1", "I >= 1", "I <> 1", "I BETWEEN 1 AND 2", "I NOT BETWEEN 1 AND 1", "I IN (0, 2)", "I NOT IN (1)", "I IS NOT NULL", "NOT (S = 'ab')", "S IS NULL", "I = 1 OR S = 'b'"})
    filters.push_back(f);
  int seed = 0;
  for (uint16_t lang : {uint16_t{0}, uint16_t{2052}})
  for (int kind : {1, 2, 3}) {
    std::string p = "P" + std::to_string(lang) + std::to_string(kind), q = "Q" + std::to_string(lang) + std::to_string(kind);
    Make(p, lang, 0); Make(q, lang, kind);
    TDataCursor& plain = OpenCursor(p); TDataCursor& idx = OpenCursor(q);
    for (int i = 0; i < 60; ++i) {
      ++seed;
      std::optional<int32_t> iv; if (seed % 7) iv = seed % 3;
      std::optional<std::string> sv; if (seed % 5) sv = texts[(seed * 7) % texts.size()];
      AppendRecord(plain, Row(iv, sv)); AppendRecord(idx, Row(iv, sv));
    }
    for (int s : {3, 10, 11}) { DeleteRecord(plain, s); DeleteRecord(idx, s); }
    for (bool ci : {false, true}) for (auto& t : filters) {
      uint8_t l1, l2;
      auto a = Filtered(plain, t, ci, l1); auto b = Filtered(idx, t, ci, l2);
      EXPECT_EQ(a, b) << t << " ci=" << ci << " lang=" << lang << " kind=" << kind << " level=" << (int)l2;
    }
  }
}
}  // namespace
namespace {
// A replaced expression may pass records the old one did not: the callback filter
// running after it is built again over them.
TEST_F(CursorFilterIndexesTest, ReplacedExpressionReachesLaterFilters) {
  Make("T", 0, 0);
  TDataCursor& cursor = OpenCursor("T");
  for (int32_t i = 1; i <= 4; ++i) AppendRecord(cursor, Row(i % 2, std::nullopt));
  const std::string one = "I = 1", zero = "I = 0";
  TFilter* a = cursor.AddFilter(one, {});
  TFilter* b = cursor.AddFilter(zero, {});
  cursor.AddFilter([](void*, TDataCursor&, const uint8_t*, int32_t) { return true; }, {.RunAfterOthers = true});
  TFilter* join = cursor.AddFilter(*a->Expression(), {});
  cursor.ActivateFilter(join);
  cursor.ActivateFilter(cursor.Filters().back().get());
  EXPECT_EQ(Visible(cursor), (std::set<int32_t>{1, 3}));
  cursor.ReplaceFilterExpression(b->Expression(), join);
  EXPECT_EQ(Visible(cursor), (std::set<int32_t>{2, 4}));
  EXPECT_EQ(cursor.GetRecordCount(), 2);
}

// A filter set, switched on, read and dropped again and again, as a program narrows a
// table key after key, keeps from one switch to the next what it may (the parsed and
// prepared text, the counted keys, the walk's bound). Another cursor changes the table
// between the switches: appends the very key the next filter asks for, deletes
// records. Each switch shows the rows a table without indexes finds by its records,
// in every order of the keyed table, with the filter alone or beside one that bounds
// no keys (an OR), and switched on alone or with all filters at once.
TEST_F(CursorFilterIndexesTest, FiltersSwitchedAgainAndAgainBesideAnotherCursorsChangesEqualRecordRows) {
  const std::vector<std::string> texts = {"ab", "AB", "a", "b", "B", "\x81\x41", "\x81\x61", "\x81\x61z", "zz"};
  struct TToggle {
    std::string filter;
    int32_t appended;  // I of a row another cursor appends first (0: none)
    int32_t deleted;   // the slot another cursor deletes first (0: none)
  };
  const std::vector<TToggle> toggles = {
      {"I = 5", 0, 0},          {"I = 6", 0, 0},          {"I = 41", 41, 0},   {"I = 41", 0, 0},
      {"I = 7", 0, 7},          {"I = 7", 7, 0},          {"I = 8", 0, 0},     {"I = 99", 0, 0},
      {"I >= 30", 42, 0},       {"I < 4", 0, 2},          {"I BETWEEN 10 AND 12", 0, 11},
      {"I IN (1, 3, 42)", 0, 0}, {"I <> 5", 0, 0},        {"S = 'ab'", 0, 0},  {"UPPER(S) = 'AB'", 43, 0},
      {"S >= '\x81\x61'", 0, 20}, {"S = '\x81\x41'", 0, 0}, {"I = 9 AND S = 'ab'", 0, 0},
      {"S > 'a' AND I = 10", 0, 0}, {"I = 12", 0, 12},    {"I = 13", 0, 0},    {"I = 13", 0, 13}};
  int table = 0;
  for (uint16_t lang : {uint16_t{0}, uint16_t{2052}}) {
    for (const char* order : {"", "CiS", "Sd", "Iud"}) {
      const std::string p = "Tp" + std::to_string(++table), q = "Tq" + std::to_string(table);
      Make(p, lang, 0);
      Make(q, lang, 4);
      TDataCursor& plainWriter = OpenCursor(p);
      TDataCursor& keyedWriter = OpenCursor(q);
      for (int32_t i = 1; i <= 40; ++i) {
        const std::vector<uint8_t> row = Row(i, texts[(i * 5) % texts.size()]);
        AppendRecord(plainWriter, row);
        AppendRecord(keyedWriter, row);
      }
      TDataCursor& plain = OpenCursor(p);
      TDataCursor& keyed = OpenCursor(q);
      if (*order != '\0') keyed.SetIndexName(order);
      // Passes every row: it bounds no keys, and stands before the switched filter.
      for (TDataCursor* cursor : {&plain, &keyed}) cursor->AddFilter("I > 1000 OR I IS NOT NULL", {});
      int step = 0;
      for (const TToggle& toggle : toggles) {
        ++step;
        if (toggle.appended != 0) {
          const std::vector<uint8_t> row = Row(toggle.appended, texts[toggle.appended % texts.size()]);
          AppendRecord(plainWriter, row);
          AppendRecord(keyedWriter, row);
        }
        if (toggle.deleted != 0) {
          DeleteRecord(plainWriter, toggle.deleted);
          DeleteRecord(keyedWriter, toggle.deleted);
        }
        const bool beside = step % 2 == 0;
        // A deleted slot may be taken again by one table and not the other: rows are
        // told by their I.
        const auto keys = [](TDataCursor& cursor) {
          std::multiset<int32_t> found;
          cursor.SetToBegin();
          while (cursor.GetNextRecord(nullptr) == 0 && found.size() <= 1000) {
            int32_t i = 0;
            std::memcpy(&i, cursor.CurrentRecordData() + 10, 4);
            found.insert(i);
          }
          return found;
        };
        std::multiset<int32_t> seen[2];
        int32_t counts[2] = {};
        TDataCursor* cursors[2] = {&plain, &keyed};
        for (int side = 0; side < 2; ++side) {
          TDataCursor& cursor = *cursors[side];
          TFilter* filter = cursor.AddFilter(toggle.filter, {.UseEstimates = true, .CountKeys = true});
          cursor.ActivateFilter(beside ? nullptr : filter);
          seen[side] = keys(cursor);
          counts[side] = cursor.GetRecordCount();
          cursor.DropFilter(filter);
          if (beside) cursor.DeactivateFilter(nullptr);
        }
        EXPECT_EQ(seen[0], seen[1]) << toggle.filter << " step " << step << " order '" << order << "' lang " << lang;
        EXPECT_EQ(counts[0], counts[1]) << toggle.filter << " step " << step;
        EXPECT_EQ(counts[1], static_cast<int32_t>(seen[1].size())) << toggle.filter << " step " << step;
      }
    }
  }
}
}  // namespace
