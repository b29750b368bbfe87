// The full-text index "Sys Text" (index 32): the words a text is cut into, the keys
// that appends, modifies and deletes keep (and take back when they fail), the
// parameters stored in the index file, and TEXTSEARCH filters answered from the
// index giving the rows of the record-by-record evaluation.

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "engine/base/EngineRelease.h"
#include "engine/base/FieldTypes.h"
#include "engine/base/KeyBytes.h"
#include "engine/base/LockAttempts.h"
#include "engine/base/TFileList.h"
#include "engine/storage/ExtractTextWords.h"
#include "engine/storage/TFilter.h"
#include "engine/storage/TTransactionSpill.h"
#include "engine/storage/tests/RaisedCode.h"
#include "engine/storage/tests/RecordsFixture.h"
#include "platform/text/Gbk.h"

using namespace korvel;
using namespace korvel::test;

namespace {

constexpr int kTitle = 1;  // string, under the text index
constexpr int kBody = 2;   // memo, under the text index
constexpr int kNumber = 3;
constexpr size_t kTitleSize = 120;
constexpr uint16_t kChinese = 2052;

std::vector<std::string> Words(std::string_view text, bool wildcard = false) {
  std::vector<std::string> stopWords;
  CharSet256 include, space;
  GetTextIndexDefaults(stopWords, include, space);
  TLanguageStringList list;
  list.sorted = true;
  list.duplicates = TLanguageStringList::Duplicates::Ignore;
  ExtractTextWords(text, list, wildcard, include, space);
  std::vector<std::string> words;
  for (int i = 0; i < list.Count(); ++i) words.push_back(list.Strings(i));
  std::sort(words.begin(), words.end());
  return words;
}

TEST(ExtractTextWordsTest, CutsTextsIntoWords) {
  const std::string seventy(70, 'x');
  const std::string gbkBackslash = "\x81\x5C";  // trail byte "\"
  const std::string gbkNext = "\x81\x5D";       // trail byte "]"
  const std::string gbkGrave = "\x81\x60";      // trail byte "`"
  const std::string gbkLetters = "\x81\x41\x81\x61";
  struct Case {
    std::string text;
    std::vector<std::string> words;
  } cases[] = {
      {"The cat's hat-trick", {"The", "cats", "hat", "trick"}},
      {seventy, {std::string(60, 'x')}},
      {"a" + gbkBackslash + "b " + gbkNext, {"a" + gbkBackslash + "b", gbkNext}},
      {gbkGrave + gbkLetters, {gbkGrave + gbkLetters}},
      // The limit never splits a double-byte character: it is dropped whole.
      {std::string(59, 'y') + gbkBackslash + "z", {std::string(59, 'y') + "z"}},
      {"  ,; ", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Words(c.text), c.words) << c.text;
  EXPECT_EQ(Words("abc* x*y", true), (std::vector<std::string>{"abc*", "x*y"}));
}

// Texts cut one after the other under different character sets, as cursors of tables
// with different parameters cut them, each take the words of their own sets.
TEST(ExtractTextWordsTest, EachCutTakesItsOwnCharacterSets) {
  std::vector<std::string> stopWords;
  CharSet256 include, space;
  GetTextIndexDefaults(stopWords, include, space);
  CharSet256 hyphenInWords = include, hyphenNotSpace = space;
  hyphenInWords.set('-');
  hyphenNotSpace.reset('-');
  const auto cut = [](const CharSet256& wordChars, const CharSet256& spaceChars) {
    TLanguageStringList list;
    list.sorted = true;
    list.duplicates = TLanguageStringList::Duplicates::Ignore;
    ExtractTextWords("hat-trick", list, false, wordChars, spaceChars);
    std::vector<std::string> words;
    for (int i = 0; i < list.Count(); ++i) words.push_back(list.Strings(i));
    return words;
  };
  const std::vector<std::string> apart{"hat", "trick"}, whole{"hat-trick"};
  EXPECT_EQ(cut(include, space), apart);
  EXPECT_EQ(cut(hyphenInWords, hyphenNotSpace), whole);
  EXPECT_EQ(cut(include, space), apart);
}

// The list of a text's words as the list keeps it: (entry, occurrences) in its order.
std::vector<std::pair<std::string, int64_t>> CountedWords(std::string_view text, bool sorted,
                                                          uint16_t languageId = 0) {
  std::vector<std::string> stopWords;
  CharSet256 include, space;
  GetTextIndexDefaults(stopWords, include, space);
  TLanguageStringList list;
  list.languageId = languageId;
  list.sorted = sorted;
  list.duplicates = TLanguageStringList::Duplicates::Ignore;
  ExtractTextWords(text, list, false, include, space);
  std::vector<std::pair<std::string, int64_t>> words;
  for (int i = 0; i < list.Count(); ++i) words.push_back({list.Strings(i), list.Objects(i)});
  return words;
}

TEST(ExtractTextWordsTest, KeepsEachWordsFirstSpellingAndCountsItsOccurrences) {
  using Counted = std::vector<std::pair<std::string, int64_t>>;
  EXPECT_EQ(CountedWords("dog Cat cat CAT Dog bird cat", true), (Counted{{"bird", 1}, {"Cat", 4}, {"dog", 2}}));
  // A list that is not sorted takes every occurrence in turn.
  EXPECT_EQ(CountedWords("b a B", false), (Counted{{"b", 1}, {"a", 1}, {"B", 1}}));
  std::string many;
  for (int i = 0; i < 70000; ++i) many += i % 2 == 0 ? "w " : "W ";
  EXPECT_EQ(CountedWords(many, true), (Counted{{"w", 65535}}));
}

// A text of words drawn from a few stems, each spelt in a random case, with GBK
// characters whose trail bytes are ASCII letters and single bytes above ASCII mixed in:
// stems repeat in other spellings, and words share their first bytes.
std::string MixedCaseText(std::mt19937& random) {
  static const char* const kStems[] = {"a",        "ab",       "abc",  "abcdefgh", "abcdefghi",  "abcdefghI",
                                       "zz",       "Z",        "\xE0", "\xE0" "b", "\xC0" "B",   "\xFF",
                                       "\x81\x41", "\x81\x61", "_1",   "9",        "\x81\x41\xE9"};
  std::string text;
  const int words = 1 + static_cast<int>(random() % 300);
  for (int w = 0; w < words; ++w) {
    std::string word;
    const int parts = 1 + static_cast<int>(random() % 3);
    for (int p = 0; p < parts; ++p) word += kStems[random() % std::size(kStems)];
    for (char& c : word) {
      if (random() % 2 == 0) continue;
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    text += word;
    text += random() % 5 == 0 ? "," : " ";
  }
  return text;
}

// The sorted list of a text's words as adding each word in turn makes it, each word
// compared under the table's collation: the reference for ExtractTextWords.
std::vector<std::pair<std::string, int64_t>> WordsAddedInTurn(std::string_view text, uint16_t languageId) {
  std::vector<std::string> stopWords;
  CharSet256 include, space;
  GetTextIndexDefaults(stopWords, include, space);
  TLanguageStringList inTurn;  // not sorted: every word as it comes
  ExtractTextWords(text, inTurn, false, include, space);
  TLanguageStringList list;
  list.languageId = languageId;
  list.sorted = true;
  list.duplicates = TLanguageStringList::Duplicates::Ignore;
  for (int i = 0; i < inTurn.Count(); ++i) {
    const int at = list.Add(inTurn.Strings(i), 0);
    list.SetObject(at, list.Objects(at) + 1);
  }
  std::vector<std::pair<std::string, int64_t>> words;
  for (int i = 0; i < list.Count(); ++i) words.push_back({list.Strings(i), list.Objects(i)});
  return words;
}

// The table settings a memo's words are cut under: two engine releases, and a table
// of the Chinese language.
struct WordsSetting {
  EngineRelease release;
  uint16_t languageId;
};
const WordsSetting kWordsSettings[] = {{EngineRelease::R324, 0}, {EngineRelease::R312, 0}, {EngineRelease::R324, kChinese}};

TEST(ExtractTextWordsTest, ListsWordsInTheOrderAndSpellingsOfAddingEachInTurn) {
  std::mt19937 random(61);
  for (const WordsSetting& setting : kWordsSettings) {
    SetEngineRelease(setting.release);
    for (int round = 0; round < 150; ++round) {
      const std::string text = MixedCaseText(random);
      ASSERT_EQ(CountedWords(text, true, setting.languageId), WordsAddedInTurn(text, setting.languageId))
          << "release " << static_cast<int>(setting.release) << ", language " << setting.languageId << ": " << text;
    }
  }
  SetEngineRelease(EngineRelease::R324);
}

// Texts whose words are mapped into room where an earlier word's bytes still stand
// behind them (a word seen again, then a shorter one), words that share their first
// eight bytes or differ only past them, double-byte text (pairs whose trail byte is a
// letter among them), digits, punctuation and words past the length limit.
const std::vector<std::string>& TextsToCut() {
  static const std::vector<std::string> texts = [] {
    const std::string chinese = platform::Gbk("离退休干部 名册 离退休 干部名册 ａｂｃ ＡＢＣ");
    const std::string overlong = std::string(58, 'q') + "\x81\x41" + "rs";
    std::string lengths;  // words of 1 to 70 letters, around every chunk of eight
    for (size_t n = 1; n <= 70; ++n) lengths += std::string(n, static_cast<char>('a' + n % 26)) + " ";
    return std::vector<std::string>{
        "",
        " ,;. ",
        "ABCDEF abcdef ab a",
        "abcdefgh abcdefg abcdefghi ABCDEFGH abcdefgh1 abcdefgh2 Abcdefgh1",
        "abcdefghijklmnop abcdefghijklmnoq ABCDEFGHIJKLMNOP abcdefghijklmnopq",
        "Year 1998, year 1998; YEAR 2001. 1998 2001a 2001A @at_[z]{`}~ xyz{|}",
        chinese + " " + chinese + " a" + chinese,
        "\x81\x41 \x81\x61 \x81\x41\x81\x41 \xE0 \xC0 \xE0" "b \xC0" "B abc\x81 abcdefgh\x81\x61z abcdefg\x81\x61",
        overlong + " " + overlong + "t " + std::string(70, 'Q') + " " + std::string(61, 'q'),
        lengths,
    };
  }();
  return texts;
}

TEST(ExtractTextWordsTest, ListsTheseTextsWordsAsAddingEachInTurnDoes) {
  for (const WordsSetting& setting : kWordsSettings) {
    SetEngineRelease(setting.release);
    for (const std::string& text : TextsToCut()) {
      EXPECT_EQ(CountedWords(text, true, setting.languageId), WordsAddedInTurn(text, setting.languageId))
          << "release " << static_cast<int>(setting.release) << ", language " << setting.languageId << ": " << text;
    }
  }
  SetEngineRelease(EngineRelease::R324);
}

// Each word's key as its parts plainly put together: the field, the word's first sixty
// bytes with their ASCII letters upper-cased (a double-byte character never touched),
// zeros, the identifier; identifiers with letters' and high bytes behind the word.
TEST(ExtractTextWordsTest, MakesTheKeysOfTheseTextsWordsAsPuttingTheirPartsTogetherDoes) {
  for (const std::string& text : TextsToCut()) {
    for (const auto& [word, occurrences] : CountedWords(text, true)) {
      for (uint32_t identifier : {1u, 0x61626364u, 0x80616263u, 0x807A7A7Au, 0xE1E2E3E4u}) {
        std::vector<uint8_t> plain(kTextIndexKeyLength, 0);
        plain[0] = 1;
        plain[2] = static_cast<uint8_t>(kBody);
        const std::string upper = platform::GbkUpperAscii(std::string_view(word).substr(0, kMaxTextWordLength));
        std::copy(upper.begin(), upper.end(), plain.begin() + 3);
        EncodeIntegerKey(static_cast<int32_t>(identifier), plain.data() + 64);
        std::vector<uint8_t> key = TDataCursor::TextIndexKey(kBody, word, identifier);
        key.resize(kTextIndexKeyLength);
        EXPECT_EQ(key, plain) << word << ", identifier " << identifier;
      }
    }
  }
}

class TextIndexTest : public RecordsTest {
 protected:
  static TTableCreateParams TextDefinition(uint16_t languageId = 0) {
    TTableCreateParams params = Definition(
        {Field("Title", edtString, kTitleSize), Field("Body", edtBlob, 0, edsMemo), Field("Number", edtInteger),
         Field("Id", edtInteger, 0, edsAutoInc)});
    params.Indexes[kTextIndex] = Index("Sys Text", {kTitle, kBody}, false);
    params.LanguageId = languageId;
    return params;
  }

  void SetUp() override {
    RecordsTest::SetUp();
    SetEngineRelease(EngineRelease::R324);
    Create("t", TextDefinition());
  }
  void TearDown() override {
    RecordsTest::TearDown();
    SetEngineRelease(EngineRelease::R324);
  }

  // Keys of index 32 of the table.
  static int32_t TextKeyCount(TDataCursor& cursor) {
    const uint8_t before = cursor.GetIndexNumber();
    cursor.SetIndexNumber(kTextIndex);
    cursor.SetToBegin();
    int32_t count = 0;
    while (cursor.GetNextRecord(nullptr) == 0) ++count;
    cursor.SetIndexNumber(before);
    return count;
  }

  void Append(TDataCursor& cursor, const std::string& title, const std::optional<std::string>& body) {
    RecordBuffer record(cursor);
    record.SetText(kTitle, title);
    if (body) record.PutMemo(kBody, *body);
    cursor.AppendRecord(record.data(), false);
    cursor.FreeRecordBlobs(record.data());
  }
};

TEST_F(TextIndexTest, IndexAskedAtCreationIsKeptWithItsParameters) {
  TDataCursor& cursor = Open("t");
  const TIndexDescriptor text = cursor.GetIndexDesc(kTextIndex);
  EXPECT_EQ(text.FieldCount, 2);
  EXPECT_EQ(text.FieldNumbers[0], kTitle);
  EXPECT_EQ(text.FieldNumbers[1], kBody);
  EXPECT_EQ(text.KeyLength, kTextIndexKeyLength);
  EXPECT_NE(text.ParameterPage, 0);  // written at the creation's close
  EXPECT_EQ(cursor.GetStopWords().Count(), 22);
}

TEST_F(TextIndexTest, LongStopWordListsRoundTripThroughSeveralPages) {
  TTableCreateParams params = TextDefinition();
  params.HasStopWords = true;
  for (int i = 0; i < 1500; ++i) params.StopWords.push_back("stop" + std::to_string(i));
  params.StopWords.push_back(std::string(255, 'q'));
  params.SpaceChars.set(' ');
  params.IncludeChars.set('a');
  Create("many", params);
  TDataCursor& cursor = Open("many");
  const TLanguageStringList& words = cursor.GetStopWords();
  ASSERT_EQ(words.Count(), 1501);
  int at = 0;
  EXPECT_TRUE(words.Find("STOP1499", at));
  EXPECT_TRUE(words.Find(std::string(255, 'q'), at));
  CharSet256 space;
  space.set(' ');
  EXPECT_EQ(cursor.GetSpaceChars(), space);
}

TEST_F(TextIndexTest, SearchAndOccurrencesOverOneText) {
  TDataCursor& cursor = Open("t");
  struct Case {
    const char* search;
    const char* text;
    bool found;
    int32_t occurs;
  } cases[] = {
      {"data*", "the Database of it", true, 1},
      {"apple", "Apple apple APPLE", true, 3},
      {"ap*", "apple, apply and apt", true, 3},
      {"the of", "anything", true, 0},  // stop words only
      {"", "anything", true, 0},
      {"apple pear", "apple only", false, 1},
      {"hat", "The cat's hat-trick", true, 1},
      {"cat", "The cat's hat-trick", false, 0},  // the word is "cats"
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cursor.TextSearch(c.search, c.text), c.found) << c.search << " in " << c.text;
    EXPECT_EQ(cursor.TextOccurs(c.search, c.text), c.occurs) << c.search << " in " << c.text;
  }
}

// A damaged chain that leads back to one of its pages is reported, not followed.
TEST_F(TextIndexTest, ParameterChainComingBackToAPageIsDamage) {
  TTableCreateParams params = TextDefinition();
  params.HasStopWords = true;
  for (int i = 0; i < 1500; ++i) params.StopWords.push_back("word" + std::to_string(i));
  Create("loop", params);
  std::fstream file(folder.Linux("loop.IDX"), std::ios::in | std::ios::out | std::ios::binary);
  const auto readI32 = [&](std::streamoff at) {
    uint8_t bytes[4] = {};
    file.seekg(at);
    file.read(reinterpret_cast<char*>(bytes), 4);
    return GetI32(bytes);
  };
  constexpr std::streamoff kPage = 4096, kNextLink = 7;
  const int32_t first = readI32(14 + 120 * kTextIndex + 96);
  const int32_t second = readI32(first * kPage + kNextLink);
  ASSERT_NE(second, 0);
  uint8_t back[4];
  PutI32(back, first);
  file.seekp(second * kPage + kNextLink);
  file.write(reinterpret_cast<const char*>(back), 4);
  file.close();
  TDataCursor& cursor = Open("loop");
  EXPECT_EQ(RaisedCode([&] { cursor.GetStopWords(); }), KORVEL_INDEXCORRUPT);
}

TEST_F(TextIndexTest, EditsKeepTheKeysOfTheirWords) {
  TDataCursor& cursor = Open("t");
  Append(cursor, "Red green", std::string("the blue sky"));
  EXPECT_EQ(TextKeyCount(cursor), 4);  // red, green, blue, sky; "the" is a stop word
  EXPECT_EQ(Consistency("t"), "");

  cursor.SetToBegin();
  ASSERT_EQ(cursor.GetNextRecord(nullptr), 0);
  RecordBuffer record(cursor);
  ASSERT_EQ(cursor.GetCurrentRecord(record.data(), false), 0);
  record.SetText(kTitle, "green BLUE");
  ASSERT_EQ(cursor.OpenBlob(kBody, record.data(), false, nullptr, false, false, 2), 0);
  ASSERT_EQ(cursor.TruncateBlob(kBody, record.data(), false, 0), 0);
  cursor.ModifyRecord(record.data(), true, false);
  cursor.FreeRecordBlobs(record.data());
  EXPECT_EQ(TextKeyCount(cursor), 2);
  EXPECT_EQ(Consistency("t"), "");

  cursor.SetToBegin();
  ASSERT_EQ(cursor.GetNextRecord(nullptr), 0);
  cursor.DeleteRecord(nullptr, false);
  EXPECT_EQ(TextKeyCount(cursor), 0);
  Append(cursor, "again", std::nullopt);  // into the freed slot
  EXPECT_EQ(TextKeyCount(cursor), 1);
  EXPECT_EQ(Consistency("t"), "");
}

// A modify whose blobs cannot be posted (two records' changed blobs) fails after its
// text keys changed: they are taken back with the others.
// Inside a transaction too, where the new keys were only gathered when the modify failed.
TEST_F(TextIndexTest, FailedModifyTakesItsTextKeysBack) {
  for (const bool inTransaction : {false, true}) {
    SCOPED_TRACE(inTransaction);
    const std::string table = inTransaction ? "inside" : "t";
    if (inTransaction) Create(table, TextDefinition());
    TDataCursor& cursor = Open(table);
    Append(cursor, "alpha", std::string("one"));
    Append(cursor, "beta", std::string("two"));
    if (inTransaction) directory->StartTransaction(false);
    RecordBuffer first(cursor), second(cursor);
    cursor.SetToBegin();
    ASSERT_EQ(cursor.GetNextRecord(first.data()), 0);
    ASSERT_EQ(cursor.GetNextRecord(second.data()), 0);
    first.PutMemo(kBody, "changed");
    second.SetText(kTitle, "gamma");
    // Several words: inside a transaction one change of the undo holds all their keys.
    second.PutMemo(kBody, "three four five");
    EXPECT_NE(RaisedCode([&] { cursor.ModifyRecord(second.data(), true, false); }), 0);
    cursor.CancelRecord();
    cursor.FreeAllBlobs(true);
    EXPECT_EQ(TextKeyCount(cursor), 4);
    if (inTransaction) directory->Commit(true, true, false);
    EXPECT_EQ(TextKeyCount(cursor), 4);
    EXPECT_EQ(Consistency(table), "");
  }
}

// The record-by-record answer of one TEXTSEARCH over a model of the table.
struct TModelRow {
  std::string title;
  std::optional<std::string> body;
};

class TextSearchEquivalenceTest : public TextIndexTest {
 protected:
  std::mt19937 random{20261214};
  std::string table = "t";
  std::map<int32_t, TModelRow> rows;  // by slot
  int32_t nextId = 1;

  std::string Pick(const std::vector<std::string>& from) { return from[random() % from.size()]; }

  const std::vector<std::string>& Pool() {
    static const std::vector<std::string> pool = {
        "apple", "Apple", "APPLE", "apply", "banana", "Banana", "cherry", "abc", "abcde", "ABCX", "the", "The",
        "AND", "of", "In", "was", std::string(70, 'w'), std::string(61, 'w') + "v", "x\x81\x5C" "y",
        "\x81\x60", "\x81\x41", "\x81\x61", "\xB0\x41\x81\x5C", platform::Gbk("表格"), "z_9",
        platform::Gbk("ａｂｃ"), platform::Gbk("ＡＢＣ")};
    return pool;
  }

  // Words with separators, at most `limit` bytes (a title must fit its field whole).
  std::string Text(int words, size_t limit = std::string::npos) {
    static const std::vector<std::string> separators = {" ", ", ", "-", "'", "  ", "\t"};
    std::string text;
    for (int i = 0; i < words; ++i) {
      const std::string next = (i > 0 ? Pick(separators) : "") + Pick(Pool());
      if (text.size() + next.size() <= limit) text += next;
    }
    return text.empty() ? "x" : text;
  }

  std::optional<std::string> Body() {
    if (random() % 4 == 0) return std::nullopt;
    return Text(1 + static_cast<int>(random() % 6));
  }

  void WriteMemo(TDataCursor& cursor, RecordBuffer& record, const std::optional<std::string>& body) {
    ASSERT_EQ(cursor.OpenBlob(kBody, record.data(), false, nullptr, false, false, 2), 0);
    ASSERT_EQ(cursor.TruncateBlob(kBody, record.data(), false, 0), 0);
    if (body) {
      ASSERT_EQ(cursor.PutBlob(kBody, record.data(), false, static_cast<int32_t>(body->size()),
                               reinterpret_cast<const uint8_t*>(body->data()), 0),
                0);
    }
  }

  void AppendRow(TDataCursor& cursor) {
    RecordBuffer record(cursor);
    const TModelRow row{Text(1 + static_cast<int>(random() % 4), kTitleSize), Body()};
    record.SetText(kTitle, row.title);
    PutU32(record.data() + kRecordOffIdentifier, static_cast<uint32_t>(nextId++));
    if (row.body) WriteMemo(cursor, record, row.body);
    cursor.AppendRecord(record.data(), true);
    cursor.FreeRecordBlobs(record.data());
    rows[cursor.GetPhysicalRecordNo()] = row;
  }

  void ModifyRow(TDataCursor& cursor, int32_t slot) {
    cursor.GotoPhysicalRecordNo(slot);
    RecordBuffer record(cursor);
    ASSERT_EQ(cursor.GetCurrentRecord(record.data(), false), 0);
    TModelRow& row = rows[slot];
    const unsigned what = random() % 4;
    if (what == 0 || what == 3) {
      row.title = Text(1 + static_cast<int>(random() % 4), kTitleSize);
      record.SetText(kTitle, row.title);
    }
    if (what == 1 || what == 3) {
      row.body = Body();
      WriteMemo(cursor, record, row.body);
    }
    // A new identifier moves every key of the record, of unopened memos too.
    if (what == 2 || random() % 3 == 0) PutU32(record.data() + kRecordOffIdentifier, static_cast<uint32_t>(nextId++));
    cursor.ModifyRecord(record.data(), true, false);
    cursor.FreeRecordBlobs(record.data());
  }

  void DeleteRow(TDataCursor& cursor, int32_t slot) {
    cursor.GotoPhysicalRecordNo(slot);
    cursor.DeleteRecord(nullptr, false);
    rows.erase(slot);
  }

  bool Matches(TDataCursor& cursor, const std::string& search, int field, const TModelRow& row) {
    if (field == kTitle) return cursor.TextSearch(search, row.title);
    return row.body.has_value() && cursor.TextSearch(search, *row.body);
  }

  std::string RandomSearch() {
    const int count = 1 + static_cast<int>(random() % 2);
    std::string search;
    for (int i = 0; i < count; ++i) {
      std::string word = Pick(Pool());
      if (random() % 4 == 0) word = word.substr(0, 1 + random() % 3) + "*";
      if (word.find('\'') != std::string::npos) continue;
      search += (i > 0 ? " " : "") + word;
    }
    return search;
  }

  // One random TEXTSEARCH filter against the model, through whatever the optimiser
  // chooses.
  void CheckOneFilter(TDataCursor& cursor) {
    const std::string search1 = RandomSearch(), search2 = RandomSearch();
    const int field1 = random() % 2 == 0 ? kTitle : kBody, field2 = random() % 2 == 0 ? kTitle : kBody;
    const auto call = [](const std::string& search, int field) {
      return "TEXTSEARCH('" + search + "' IN " + (field == kTitle ? "Title" : "Body") + ")";
    };
    const unsigned form = random() % 6;
    std::string filter;
    std::set<int32_t> expected;
    for (const auto& [slot, row] : rows) {
      const bool a = Matches(cursor, search1, field1, row), b = Matches(cursor, search2, field2, row);
      bool pass = false;
      switch (form) {
        case 0: filter = call(search1, field1) + " = TRUE"; pass = a; break;
        case 1: filter = call(search1, field1) + " = FALSE"; pass = !a; break;
        case 2: filter = "NOT (" + call(search1, field1) + " = TRUE)"; pass = !a; break;
        case 3: filter = call(search1, field1) + " <> FALSE"; pass = a; break;
        case 4:
          filter = "(" + call(search1, field1) + " = TRUE) AND (" + call(search2, field2) + " = TRUE)";
          pass = a && b;
          break;
        default:
          filter = "(" + call(search1, field1) + " = TRUE) OR (" + call(search2, field2) + " = FALSE)";
          pass = a || !b;
          break;
      }
      if (pass) expected.insert(slot);
    }
    EXPECT_EQ(CursorFiltersView(cursor, filter), expected) << filter;
  }

  static std::set<int32_t> CursorFiltersView(TDataCursor& cursor, const std::string& text) {
    TFilter* filter = cursor.AddFilter(text, {});
    cursor.ActivateFilter(filter);
    std::set<int32_t> slots;
    cursor.SetIndexNumber(kRecordOrderIndex);
    cursor.SetToBegin();
    while (cursor.GetNextRecord(nullptr) == 0 && slots.size() < 10000) slots.insert(cursor.GetPhysicalRecordNo());
    cursor.DropFilter(filter);
    return slots;
  }

  // One restructure of each way in turn: a copy (the records move to slots 1, 2, ...
  // in their order), a rebuild of the text index under new stop words, a rename.
  void Restructure(int way) {
    TDataCursor& cursor = NewCursor(table, true);
    cursor.Open();
    TTableRestructureParams params = CurrentDefinition(cursor);
    cursor.Close();
    if (way == 0) {
      params.Definition.Fields[0].Size = static_cast<uint8_t>(params.Definition.Fields[0].Size + 1);
      std::map<int32_t, TModelRow> moved;
      int32_t slot = 0;
      for (auto& [old, row] : rows) moved[++slot] = row;
      rows.swap(moved);
    } else if (way == 1) {
      params.Definition.HasStopWords = true;
      params.Definition.StopWords = {"banana", "the", "ABC"};
    } else {
      params.Definition.Fields[2].Name = "Count";
    }
    cursor.RestructureTable(params);
    cursors.clear();
  }

  // Batches of appends, modifies and deletes, each followed by random TEXTSEARCH
  // filters; reopening and each way of restructure between them.
  void RunEquivalence();

  int32_t AnySlot() {
    auto it = rows.begin();
    std::advance(it, static_cast<long>(random() % rows.size()));
    return it->first;
  }
};

TEST_F(TextSearchEquivalenceTest, IndexAnswersAsTheRecordsDoThroughEveryEdit) { RunEquivalence(); }

// Without a language the older release compares words under US English, which reads
// GBK bytes as single characters: words with such bytes go by records there.
TEST_F(TextSearchEquivalenceTest, UnderTheOlderReleaseToo) {
  SetEngineRelease(EngineRelease::R312);
  RunEquivalence();
}

// Under a language the records' comparison folds the case of full-width letters too:
// words with such letters go by records.
TEST_F(TextSearchEquivalenceTest, UnderALanguageToo) {
  table = "c";
  Create(table, TextDefinition(kChinese));
  RunEquivalence();
}

void TextSearchEquivalenceTest::RunEquivalence() {
  TDataCursor* cursor = &Open(table);
  cursor->SetSuppressAutoInc(true);
  for (int batch = 0; batch < 12; ++batch) {
    for (int i = 0; i < 12; ++i) AppendRow(*cursor);
    for (int i = 0; i < 6 && !rows.empty(); ++i) ModifyRow(*cursor, AnySlot());
    for (int i = 0; i < 5 && !rows.empty(); ++i) DeleteRow(*cursor, AnySlot());
    ASSERT_EQ(Consistency(table), "") << "batch " << batch;
    for (int i = 0; i < 10; ++i) CheckOneFilter(*cursor);
    if (batch % 4 == 3) {
      cursors.clear();
      cursor = &Open(table);
      cursor->SetSuppressAutoInc(true);
    } else if (batch % 4 == 1) {
      cursors.clear();
      Restructure(batch / 4);
      cursor = &Open(table);
      cursor->SetSuppressAutoInc(true);
      ASSERT_EQ(Consistency(table), "") << "restructure " << batch / 4;
      for (int i = 0; i < 10; ++i) CheckOneFilter(*cursor);
    }
  }
}

// A memo is searched whole, zero bytes included, by the records as by the index: a
// zero byte is neither a space nor a word character, so "abc\0xyz" holds the one
// word ABCXYZ.
TEST_F(TextSearchEquivalenceTest, AMemoIsSearchedWholeByTheRecordsAsByTheIndex) {
  using namespace std::string_literals;
  TDataCursor& cursor = Open("t");
  const std::vector<std::string> bodies = {"abc\0xyz"s, "xyz", "abc", "abc\0\0 pqr"s, "abcxyz", "\0pqr"s};
  std::map<int32_t, std::string> bySlot;
  for (const std::string& body : bodies) {
    RecordBuffer record(cursor);
    record.PutMemo(kBody, body);
    cursor.AppendRecord(record.data(), true);
    cursor.FreeRecordBlobs(record.data());
    bySlot[cursor.GetPhysicalRecordNo()] = body;
  }
  ASSERT_EQ(bySlot.size(), bodies.size());
  for (const std::string search : {"xyz", "abc", "abcxyz", "pqr", "abcx*"}) {
    SCOPED_TRACE(search);
    std::set<int32_t> expected, all, occurring;
    for (const auto& [slot, body] : bySlot) {
      all.insert(slot);
      if (cursor.TextSearch(search, body)) expected.insert(slot);
      if (cursor.TextOccurs(search, body) > 0) occurring.insert(slot);
    }
    const std::string call = "TEXTSEARCH('" + search + "' IN Body)";
    // "= TRUE" goes through the index, "= FALSE" by the records.
    EXPECT_EQ(CursorFiltersView(cursor, call + " = TRUE"), expected);
    std::set<int32_t> byRecords;
    std::set<int32_t> failing = CursorFiltersView(cursor, call + " = FALSE");
    std::set_difference(all.begin(), all.end(), failing.begin(), failing.end(),
                        std::inserter(byRecords, byRecords.begin()));
    EXPECT_EQ(byRecords, expected);
    EXPECT_EQ(CursorFiltersView(cursor, "TEXTOCCURS('" + search + "' IN Body) > 0"), occurring);
  }
}

TEST_F(TextSearchEquivalenceTest, OnlyTrueTestsOfIndexedWordsGoThroughTheIndex) {
  TDataCursor& cursor = Open("t");
  const auto level = [&](const std::string& text) {
    TFilter* filter = cursor.AddFilter(text, {});
    const uint8_t result = filter->OptimizationLevel();
    cursor.DropFilter(filter);
    return result;
  };
  EXPECT_EQ(level("TEXTSEARCH('apple' IN Title) = TRUE"), 2);
  EXPECT_EQ(level("TEXTSEARCH('apple the' IN Body) <> FALSE"), 2);
  EXPECT_EQ(level("TEXTSEARCH('app*' IN Title) = TRUE"), 2);
  EXPECT_EQ(level("TEXTSEARCH('apple' IN Title) = FALSE"), 0);
  EXPECT_EQ(level("TEXTSEARCH('the' IN Title) = TRUE"), 0);
  EXPECT_EQ(level("TEXTSEARCH('th*' IN Title) = TRUE"), 0);
  const std::string chinese = platform::Gbk("表格");
  EXPECT_EQ(level("TEXTSEARCH('" + chinese + "' IN Title) = TRUE"), 2);
  SetEngineRelease(EngineRelease::R312);
  EXPECT_EQ(level("TEXTSEARCH('" + chinese + "' IN Title) = TRUE"), 0);
  EXPECT_EQ(level("TEXTSEARCH('apple' IN Title) = TRUE"), 2);
}

}  // namespace

namespace {

// A cursor's first text search reads the table's text parameters inside the read its
// caller locked, and leaves that lock held: a writer of another process still waits.
TEST_F(TextIndexTest, TheFirstTextSearchLeavesTheCallersReadLockHeld) {
  session->SetStrictChangeDetection(true);
  {
    TDataCursor& writer = Open("t");
    Append(writer, "apple", std::string("pie"));
    writer.Close();
  }
  TDataCursor& reader = Open("t");
  reader.LockForRead();
  ASSERT_TRUE(reader.Table()->ReadLocked());
  EXPECT_TRUE(reader.TextSearch("apple", "apple pie"));
  EXPECT_TRUE(reader.Table()->ReadLocked());
  const std::string location = folder.Win("");
  const pid_t child = ::fork();
  if (child == 0) {
    // 0: the append was refused for the lock; 1: it went through; 2: anything else.
    int status = 2;
    try {
      FinalizeFileList();
      InitializeFileList();
      SetLockAttemptBudget({1, 0});
      TDataSession* own = CreateSession();
      TDataCursor other(*own->OpenDirectory("Child", location, false));
      other.SetTableName("t");
      other.Open();
      status = RaisedCode([&] {
                 RecordBuffer record(other);
                 record.SetText(kTitle, "pear");
                 other.AppendRecord(record.data(), false);
               }) == KORVEL_LOCKTIMEOUT
                   ? 0
                   : 1;
    } catch (...) {
    }
    ::_exit(status);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  reader.UnlockRead();
  EXPECT_FALSE(reader.Table()->ReadLocked());
}

// Inside a transaction the text keys of appended and changed records are gathered and
// go into the index together: a table filled so walks its text index and answers every
// word's search as the same table filled outside a transaction, key by key; a search
// inside the transaction finds the records appended before it; a rollback leaves the
// index as it was. With the parameter the transaction's pages spill to its side file.
class GatheredTextKeysTest : public TextIndexTest, public ::testing::WithParamInterface<bool> {
 protected:
  static constexpr int kRows = 600;

  void SetUp() override {
    TextIndexTest::SetUp();
    if (GetParam()) SetTransactionCacheBytes(16 * 1024);
  }
  void TearDown() override {
    SetTransactionCacheBytes(0);
    TextIndexTest::TearDown();
  }

  // Words from a small vocabulary with long shared beginnings, so that the keys fill
  // many leaves and most words are in many records; a title repeats one of its words
  // in capitals.
  static std::string RowText(std::mt19937& random, int words) {
    std::string text;
    for (int i = 0; i < words; ++i) {
      const int word = static_cast<int>(random() % 700);
      text += std::string(word % 3 == 0 ? "interchange" : "w") + std::to_string(word) + (i % 9 == 8 ? ", " : " ");
    }
    return text;
  }

  void Fill(TDataCursor& cursor, int first, int last) {
    for (int row = first; row <= last; ++row) {
      std::mt19937 random(static_cast<uint32_t>(row));
      const std::string title = RowText(random, 3);
      const std::string spelt = title + " " + platform::GbkUpperAscii(title.substr(0, title.find(' ')));
      Append(cursor, spelt.substr(0, kTitleSize - 1),
             row % 5 == 0 ? std::nullopt : std::optional<std::string>(RowText(random, 40 + row % 60)));
    }
  }

  // The titles of the records the cursor reads in the order of `index`.
  static std::vector<std::string> Titles(TDataCursor& cursor, uint8_t index) {
    cursor.SetIndexNumber(index);
    cursor.SetToBegin();
    RecordBuffer row(cursor);
    std::vector<std::string> titles;
    while (cursor.GetNextRecord(row.data()) == 0) titles.push_back(row.Text(kTitle));
    return titles;
  }

  // The records in the text index's order, by their titles.
  static std::vector<std::string> TextOrder(TDataCursor& cursor) {
    std::vector<std::string> rows = Titles(cursor, kTextIndex);
    cursor.SetIndexNumber(kRecordOrderIndex);
    return rows;
  }

  // The titles of the records a filter finds.
  static std::multiset<std::string> Found(TDataCursor& cursor, const std::string& search) {
    TFilter* filter = cursor.AddFilter(search, {});
    cursor.ActivateFilter(filter);
    const std::vector<std::string> rows = Titles(cursor, kRecordOrderIndex);
    cursor.DropFilter(filter);
    return {rows.begin(), rows.end()};
  }

  // Of the first `rows` records, deletes every `deleteEvery`-th and gives every
  // `changeEvery`-th a new title and no memo.
  static void Change(TDataCursor& cursor, int rows, int deleteEvery, int changeEvery) {
    cursor.SetIndexNumber(kRecordOrderIndex);
    cursor.SetToBegin();
    RecordBuffer record(cursor);
    for (int row = 1; row <= rows && cursor.GetNextRecord(record.data()) == 0; ++row) {
      if (row % deleteEvery == 0) {
        cursor.DeleteRecord(nullptr, false);
      } else if (row % changeEvery == 0) {
        record.SetText(kTitle, "changed w" + std::to_string(row));
        ASSERT_EQ(cursor.OpenBlob(kBody, record.data(), false, nullptr, false, false, 2), 0);
        ASSERT_EQ(cursor.TruncateBlob(kBody, record.data(), false, 0), 0);
        cursor.ModifyRecord(record.data(), true, false);
        cursor.FreeRecordBlobs(record.data());
      }
    }
  }

  static std::vector<std::string> SearchedWords() {
    std::vector<std::string> words = {"changed", "absent"};
    for (int word = 0; word < 700; word += 13) {
      words.push_back(std::string(word % 3 == 0 ? "interchange" : "w") + std::to_string(word));
    }
    words.push_back("interchange1*");
    return words;
  }
};

TEST_P(GatheredTextKeysTest, WalkAndSearchAsKeysInsertedOneByOne) {
  Create("g", TextDefinition());
  TDataCursor& single = Open("t");
  const auto searches = [](TDataCursor& cursor) {
    std::map<std::string, std::multiset<std::string>> found;
    for (const std::string& word : SearchedWords()) {
      for (const char* field : {"Title", "Body"}) {
        const std::string search = "TEXTSEARCH('" + word + "' IN " + field + ") = TRUE";
        found[search] = Found(cursor, search);
      }
    }
    return found;
  };
  Fill(single, 1, kRows / 2);
  const std::vector<std::string> halfOrder = TextOrder(single);
  const auto halfFound = searches(single);
  ASSERT_GT(halfFound.at("TEXTSEARCH('w13' IN Body) = TRUE").size(), 5u);
  Fill(single, kRows / 2 + 1, kRows);
  Change(single, kRows / 2, 7, 11);
  const std::vector<std::string> fullOrder = TextOrder(single);
  const auto fullFound = searches(single);
  ASSERT_GT(fullOrder.size(), 20000u);  // many leaves of keys

  // A transaction's own records are locked to it until it ends: the changes are made
  // to records of an earlier one.
  TDataCursor& gathered = Open("g");
  directory->StartTransaction(false);
  Fill(gathered, 1, kRows / 2);
  EXPECT_EQ(TextOrder(gathered), halfOrder);
  EXPECT_EQ(searches(gathered), halfFound);
  directory->Commit(true, true, false);
  directory->StartTransaction(false);
  Fill(gathered, kRows / 2 + 1, kRows);
  Change(gathered, kRows / 2, 7, 11);  // the changes find the keys gathered before them
  directory->Commit(true, true, false);
  EXPECT_EQ(TextOrder(gathered), fullOrder);
  EXPECT_EQ(searches(gathered), fullFound);
  EXPECT_EQ(Consistency("g"), "");

  directory->StartTransaction(false);
  Fill(gathered, kRows + 1, kRows + 100);
  Change(gathered, kRows / 2, 5, 3);
  EXPECT_NE(searches(gathered), fullFound);
  directory->Rollback(false);
  EXPECT_EQ(TextOrder(gathered), fullOrder);
  EXPECT_EQ(searches(gathered), fullFound);
  cursors.clear();
  TDataCursor& reopened = Open("g");
  EXPECT_EQ(TextOrder(reopened), fullOrder);
  EXPECT_EQ(searches(reopened), fullFound);
  EXPECT_EQ(Consistency("g"), "");
}

INSTANTIATE_TEST_SUITE_P(InCacheAndSpilled, GatheredTextKeysTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Spilled" : "InCache"; });

}  // namespace
