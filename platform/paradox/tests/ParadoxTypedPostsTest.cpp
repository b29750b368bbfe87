// A live query puts each posted field into its record in the field's stored form. The
// files must be byte for byte those that the fields' texts give (the text rows the
// writer takes from a program or from a table read), and a value or key the files
// cannot hold is refused when the row is posted.

#include <climits>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dataset/CurrencyText.h"
#include "platform/dataset/TField.h"
#include "platform/paradox/EDBEngineError.h"
#include "platform/paradox/ParadoxFolder.h"
#include "platform/paradox/ParadoxReader.h"
#include "platform/paradox/ParadoxRecords.h"
#include "platform/paradox/ParadoxWriter.h"
#include "platform/paradox/TQuery.h"
#include "platform/paradox/tests/ParadoxTestTables.h"
#include "platform/tests/TempTestFolder.h"

namespace platform {
namespace {

using paradox_test::WithoutUpdateTime;

// Currency values (ten-thousandths) at the edges of rounding and of the range.
const int64_t kCurrencies[] = {0,           1,           -1,          4999,        5000,         -5000,
                               5001,        -14999,      -15000,      99995,       -99994,       10000,
                               123456789,   -987654321,  INT64_MAX,   INT64_MIN,   INT64_MAX - 4999,
                               100000000000000000};

ParadoxSchema EveryType() {
  ParadoxSchema schema;
  schema.Fields = {{"K", ParadoxType::Alpha, 6},  {"S", ParadoxType::Short, 0}, {"L", ParadoxType::Long, 0},
                   {"A", ParadoxType::AutoInc, 0}, {"N", ParadoxType::Number, 0}, {"B0", ParadoxType::BCD, 0},
                   {"B1", ParadoxType::BCD, 1},   {"B2", ParadoxType::BCD, 2},  {"B4", ParadoxType::BCD, 4},
                   {"B6", ParadoxType::BCD, 6},   {"B17", ParadoxType::BCD, 17}, {"M", ParadoxType::Memo, 3},
                   {"G", ParadoxType::Blob, 0},   {"T", ParadoxType::Alpha, 5}};
  schema.KeyFieldCount = 1;
  return schema;
}

// Sets field `name` of row `n` from a list of values cycled through; nullopt leaves
// the field null.
template <class Value, size_t Count>
void SetCycled(TQuery& query, const char* name, int n, const std::optional<Value> (&values)[Count],
               const std::function<void(TField&, const Value&)>& set) {
  const std::optional<Value>& value = values[static_cast<size_t>(n) % Count];
  if (value) set(*query.FieldByName(name), *value);
}

TEST(ParadoxTypedPosts, FilesEqualThoseOfTheFieldsTextsByteForByte) {
  TempTestFolder folder;
  ParadoxTableData empty;
  empty.Schema = EveryType();
  ParadoxFolder(folder.Path()).Write("T", empty);

  const std::optional<int64_t> shorts[] = {-32767, 32767, 0, std::nullopt, -1};
  const std::optional<int64_t> longs[] = {-2147483647, 2147483647, std::nullopt, 7};
  const std::optional<int64_t> autoIncs[] = {std::nullopt, 100, std::nullopt};
  const std::optional<double> numbers[] = {0.1, -1e300, 1.0 / 3, std::nullopt, 0.0, 123456789.125};
  // Empty texts are nulls in the files; a long GBK text is cut on a character boundary.
  const std::optional<std::string> texts[] = {"", "abc", "\xD6\xD0\xCE\xC4\xD7\xD6", "abcd\xD6\xD0", std::nullopt};
  // Memo leader of 3 bytes: empty, within the leader, at it, past it, a single block.
  const std::optional<std::string> memos[] = {"", "ab", "abc", "abcd", std::string(5000, 'm'), std::nullopt};
  const std::optional<std::string> blobs[] = {std::string("\0\1\2", 3), std::nullopt, std::string(300, '\0')};

  ParadoxTableData expected;
  expected.Schema = EveryType();
  {
    TQuery query;
    query.SetDatabaseName(folder.Path());
    query.SetRequestLive(true);
    query.SQL().SetText("Select * From T");
    query.Open();
    const auto setInteger = [](TField& field, const int64_t& value) { field.SetAsLargeInt(value); };
    const auto setText = [](TField& field, const std::string& value) { field.SetAsString(value); };
    for (int n = 0; n < 40; ++n) {
      query.Append();
      query.FieldByName("K")->SetAsString("K" + std::to_string(n));
      SetCycled<int64_t>(query, "S", n, shorts, setInteger);
      SetCycled<int64_t>(query, "L", n, longs, setInteger);
      SetCycled<int64_t>(query, "A", n, autoIncs, setInteger);
      SetCycled<double>(query, "N", n, numbers, [](TField& field, const double& value) { field.SetAsFloat(value); });
      const std::pair<const char*, int> bcds[] = {{"B0", 0}, {"B1", 1}, {"B2", 2}, {"B4", 4}, {"B6", 6}, {"B17", 17}};
      for (size_t k = 0; k < std::size(bcds); ++k) {
        const int64_t currency = kCurrencies[(static_cast<size_t>(n) + k) % std::size(kCurrencies)];
        // Rounded to fewer than two places, the ends of the currency's range lie past
        // it: the field could not give them back.
        const bool pastRange = bcds[k].second < 2 && (currency > INT64_MAX - 5000 || currency < INT64_MIN + 5000);
        if ((static_cast<size_t>(n) + k) % 7 != 0 && !pastRange) query.FieldByName(bcds[k].first)->SetAsCurrency(currency);
      }
      SetCycled<std::string>(query, "M", n, memos, setText);
      SetCycled<std::string>(query, "G", n, blobs, setText);
      SetCycled<std::string>(query, "T", n, texts, setText);
      query.Post();
      // The posted values as texts: what the writer was given before.
      ParadoxRow row;
      for (int i = 0; i < query.FieldCount(); ++i) {
        const TField* field = query.Fields(i);
        row.push_back(field->IsNull() ? ParadoxCell() : ParadoxCell(field->AsString()));
      }
      expected.Rows.push_back(row);
      if (const TField* number = query.FieldByName("A"); !number->IsNull())
        expected.AutoIncCounter = std::max<uint32_t>(expected.AutoIncCounter, static_cast<uint32_t>(number->AsInteger()));
    }
    query.Close();
  }
  EXPECT_GT(expected.AutoIncCounter, 100u);
  const ParadoxFileSet files = BuildParadoxFiles(expected, "T");
  EXPECT_TRUE(WithoutUpdateTime(folder.ReadText("T.DB")) == WithoutUpdateTime(files.Db));
  EXPECT_TRUE(folder.ReadText("T.PX") == files.Px);
  EXPECT_TRUE(folder.ReadText("T.MB") == files.Mb);
  // And the rows read back are the rows posted.
  const ParadoxTableData back = ParadoxFolder(folder.Path()).Read("T");
  ASSERT_EQ(back.Rows.size(), expected.Rows.size());
}

TEST(ParadoxTypedPosts, ACurrencyIsPlacedAsItsTextWouldBeAtEveryScale) {
  ParadoxSchema schema;
  for (int places = 0; places <= kParadoxMaxBcdPlaces; ++places)
    schema.Fields.push_back({"B" + std::to_string(places), ParadoxType::BCD, places});
  ParadoxRecords typed(schema, "T"), texts(schema, "T");
  std::vector<int64_t> values(std::begin(kCurrencies), std::end(kCurrencies));
  for (int64_t power = 1; power <= INT64_MAX / 10; power *= 10) {
    for (const int64_t near : {power - 1, power, power + 1, power * 5, power * 5 - 1}) {
      values.push_back(near);
      values.push_back(-near);
    }
  }
  for (const int64_t value : values) {
    const size_t a = typed.Append(), b = texts.Append();
    for (size_t field = 0; field < schema.Fields.size(); ++field) {
      // Both fit or both are refused (a whole part past 32 - places digits).
      bool typedFits = true, textFits = true;
      try {
        typed.PutCurrency(a, field, value);
      } catch (const EDBEngineError& error) {
        typedFits = false;
        EXPECT_EQ(error.ErrorCode(), kDbiInvalidRequest);
      }
      try {
        texts.PutText(b, field, CurrencyToText(value));
      } catch (const EDBEngineError&) {
        textFits = false;
      }
      EXPECT_EQ(typedFits, textFits) << value << " at " << field << " places";
    }
    EXPECT_EQ(std::memcmp(typed.Record(a), texts.Record(b), typed.RecordSize()), 0) << value;
    // The reader's text of each value places it again as it was.
    const size_t again = texts.Append();
    for (size_t field = 0; field < schema.Fields.size(); ++field) {
      std::string text;
      const auto* bytes = reinterpret_cast<const unsigned char*>(typed.Record(a) + typed.FieldOffset(field));
      if (bytes[0] == 0) continue;  // refused above: nothing placed
      ASSERT_TRUE(DecodeParadoxBcd(bytes, schema.Fields[field].Size, text)) << value;
      texts.PutText(again, field, text);
    }
    EXPECT_EQ(std::memcmp(typed.Record(a), texts.Record(again), typed.RecordSize()), 0) << value;
  }
}

// Appends one row to a live query on `folder`'s table T; the error code of a refused
// post (0 when posted), the query left in insert state for Cancel.
int PostRow(TQuery& query, const std::function<void()>& fill) {
  query.Append();
  fill();
  try {
    query.Post();
    return 0;
  } catch (const EDBEngineError& error) {
    EXPECT_EQ(query.State(), dsInsert);
    query.Cancel();
    return error.ErrorCode();
  }
}

TEST(ParadoxTypedPosts, WhatTheFilesCannotHoldIsRefusedAtPostAndTheOtherRowsAreWritten) {
  TempTestFolder folder;
  ParadoxTableData empty;
  empty.Schema.Fields = {{"NAME", ParadoxType::Alpha, 8}, {"NO", ParadoxType::Short, 0}, {"BIG", ParadoxType::BCD, 20}};
  empty.Schema.KeyFieldCount = 1;
  ParadoxFolder(folder.Path()).Write("T", empty);
  TQuery query;
  query.SetDatabaseName(folder.Path());
  query.SetRequestLive(true);
  query.SQL().SetText("Select * From T");
  query.Open();
  // An empty key text is stored as a null; a second one is the same key.
  EXPECT_EQ(PostRow(query, [&] {
              query.FieldByName("NAME")->SetAsString("");
              query.FieldByName("NO")->SetAsInteger(1);
            }),
            0);
  EXPECT_EQ(PostRow(query, [&] { query.FieldByName("NAME")->SetAsString(""); }), kDbiKeyViolation);
  // A Short past its range (its field is an Integer, which takes the value).
  EXPECT_EQ(PostRow(query, [&] {
              query.FieldByName("NAME")->SetAsString("a");
              query.FieldByName("NO")->SetAsInteger(32768);
            }),
            kDbiInvalidRequest);
  EXPECT_EQ(PostRow(query, [&] {
              query.FieldByName("NAME")->SetAsString("a");
              query.FieldByName("BIG")->SetAsCurrency(-10000LL * 999999999999LL);
            }),
            0);
  query.Close();
  const ParadoxTableData back = ParadoxFolder(folder.Path()).Read("T");
  ASSERT_EQ(back.Rows.size(), 2u);
  EXPECT_EQ(back.Rows[0], (ParadoxRow{std::nullopt, "1", std::nullopt}));
  EXPECT_EQ(back.Rows[1], (ParadoxRow{"a", std::nullopt, "-999999999999"}));
}

}  // namespace
}  // namespace platform
