// A prepared SELECT whose WHERE an index answers, run again and again: each run answers
// for the parameters bound then, whether their kinds are the last run's or not, and
// whether the index still serves the table or not.

#include <optional>

#include "engine/sql/tests/QueryFixture.h"

namespace korvel::test {
namespace {

using Lines = std::vector<std::string>;

// One bound parameter: its type and value bytes, none for NULL.
struct TParam {
  uint8_t type;
  std::vector<uint8_t> bytes;
};

TParam Integer(int32_t value) {
  std::vector<uint8_t> bytes(4);
  std::memcpy(bytes.data(), &value, 4);
  return {edtInteger, bytes};
}

TParam Real(double value) {
  std::vector<uint8_t> bytes(8);
  std::memcpy(bytes.data(), &value, 8);
  return {edtFloat, bytes};
}

TParam Null() { return {edtInteger, {}}; }

class PreparedWhereRunsTest : public QueryTest {
 protected:
  void SetUp() override {
    QueryTest::SetUp();
    MakeTable("k", {TypedField("x", edtInteger), TypedField("y", edtInteger)}, {{1}});
    std::vector<Row> rows;
    for (int64_t x = 1; x <= 8; ++x) rows.push_back({x, x * 10});
    rows.push_back({Cell{}, int64_t{0}});
    Insert("k", rows);
  }

  void Prepare(const std::string& text) {
    statement = std::make_unique<TQueryStatement>(*directory);
    statement->Prepare(text);
  }

  // The rows of a run of the prepared statement with `params`.
  Lines RunWith(const std::vector<TParam>& params) {
    std::vector<TFieldDescriptor> descriptors;
    std::vector<uint8_t> values;
    for (const TParam& param : params) {
      TFieldDescriptor descriptor = TypedField("p", param.type);
      descriptor.PhysicalSize = static_cast<uint16_t>(param.bytes.empty() ? 4 : param.bytes.size());
      descriptor.Offset = static_cast<uint16_t>(values.size());
      values.push_back(param.bytes.empty() ? 0 : 1);
      values.insert(values.end(), descriptor.PhysicalSize, 0);
      std::copy(param.bytes.begin(), param.bytes.end(), values.end() - descriptor.PhysicalSize);
      descriptors.push_back(descriptor);
    }
    TDataCursor* cursor = nullptr;
    statement->Execute(cursor, static_cast<uint16_t>(params.size()), descriptors, values);
    return cursor == nullptr ? Lines{"no result"} : Rows(*cursor);
  }
};

// Runs of one kind follow each other, then the kinds change (a fraction against the
// integer column, a NULL) and change back.
TEST_F(PreparedWhereRunsTest, EachRunAnswersForItsOwnParameters) {
  const struct {
    const char* text;
    std::vector<std::pair<std::vector<TParam>, Lines>> runs;
  } cases[] = {
      {"SELECT y FROM k WHERE x = ?",
       {{{Integer(3)}, {"30"}},
        {{Integer(4)}, {"40"}},
        {{Integer(9)}, {}},
        {{Real(4.5)}, {}},
        {{Real(5.0)}, {"50"}},
        {{Integer(8)}, {"80"}},
        {{Null()}, {}},
        {{Integer(1)}, {"10"}}}},
      {"SELECT y FROM k WHERE x >= ? AND x < ? ORDER BY y DESC",
       {{{Integer(2), Integer(5)}, {"40", "30", "20"}},
        {{Integer(5), Integer(7)}, {"60", "50"}},
        {{Integer(7), Integer(7)}, {}},
        {{Real(2.5), Real(4.0)}, {"30"}},
        {{Real(6.5), Real(8.5)}, {"80", "70"}},
        {{Integer(7), Null()}, {}},
        {{Integer(0), Integer(2)}, {"10"}},
        {{Integer(8), Integer(100)}, {"80"}}}},
      {"SELECT y FROM k WHERE x <> ? AND x > ? AND y < 70 ORDER BY y",
       {{{Integer(3), Integer(1)}, {"20", "40", "50", "60"}},
        {{Integer(5), Integer(3)}, {"40", "60"}},
        {{Integer(5), Real(3.5)}, {"40", "60"}},
        {{Integer(4), Integer(2)}, {"30", "50", "60"}}}},
  };
  for (const auto& c : cases) {
    Prepare(c.text);
    for (size_t i = 0; i < c.runs.size(); ++i) EXPECT_EQ(RunWith(c.runs[i].first), c.runs[i].second) << c.text << " " << i;
  }
}

}  // namespace
}  // namespace korvel::test
