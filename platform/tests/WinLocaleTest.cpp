#include "platform/text/AnsiCodePage.h"
#include "platform/text/Gbk.h"
#include "platform/text/WinLocale.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unicode/ucnv.h>
#include <unicode/uloc.h>
#include <unicode/utf16.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <thread>
#include <vector>

using namespace platform;

namespace {
constexpr LocaleId kChinesePRC = 2052;
constexpr LocaleId kChineseStroke = 2052 | 2u << 16;
constexpr LocaleId kGerman = 1031;
constexpr LocaleId kGermanPhoneBook = 1031 | 1u << 16;
constexpr uint32_t kStringSortIgnoreMarks = kSortStringSort | kNormIgnoreNonSpace;
const std::string kCp1252AUmlaut = "\xC4";  // Ä in code page 1252
}  // namespace

TEST(AnsiCodePage, EveryLocaleCodePageDecodesEveryByte) {
  for (int cp : {874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258}) {
    const AnsiCodePage& page = AnsiCodePage::Get(cp);
    std::vector<char32_t> seen;
    for (int b = 0; b < 256; ++b) {
      const unsigned char byte = static_cast<unsigned char>(b);
      AnsiCodePage::Character c = page.DecodeAt(&byte, 1);
      EXPECT_EQ(c.length, 1);
      seen.push_back(c.codePoint);
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "two bytes read alike in " << cp;
  }
  EXPECT_THROW(AnsiCodePage::Get(437), std::invalid_argument);
  EXPECT_THROW(AnsiCodePage::Get(437), std::invalid_argument);  // and again: nothing half-made is kept
}

TEST(AnsiCodePage, Gbk936DecodesPairsAndEncodesBack) {
  const AnsiCodePage& page = AnsiCodePage::Get(936);
  EXPECT_EQ(page.Decode(Gbk("表a")), u"表a");
  EXPECT_EQ(page.Encode(U'表'), Gbk("表"));
  EXPECT_EQ(page.Encode(U'a'), "a");
  EXPECT_EQ(page.Encode(U'\U0001F600'), "");
  // A lone lead byte at the end reads as its own character, not as nothing.
  EXPECT_NE(page.Decode("a\x81"), page.Decode("a"));
  EXPECT_NE(page.Decode("a\x81"), page.Decode("a\x82"));
}

// A double-byte code page reads a lead byte's pairs when a text first uses them. Threads
// first to read a page, all at once and each from another lead byte (in a child process
// of their own, whose page nothing read before), read every pair as one thread alone
// reads it (the parent, after the fork).
TEST(AnsiCodePage, ThreadsFirstToReadAPageReadItAlike) {
  auto readAll = [](int firstLead) {
    const AnsiCodePage& page = AnsiCodePage::Get(949);
    std::vector<char32_t> read(0x80 * 0xC0);
    for (int k = 0; k < 0x7E; ++k) {
      const int lead = 0x81 + (firstLead + k) % 0x7E;
      for (int trail = 0x40; trail <= 0xFE; ++trail) {
        const unsigned char bytes[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
        read[static_cast<size_t>((lead - 0x80) * 0xC0 + trail - 0x40)] = page.DecodeAt(bytes, 2).codePoint;
      }
    }
    return read;
  };
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    std::vector<std::vector<char32_t>> reads(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < reads.size(); ++t) threads.emplace_back([&, t] { reads[t] = readAll(static_cast<int>(t) * 15); });
    for (std::thread& thread : threads) thread.join();
    const bool alike = std::all_of(reads.begin(), reads.end(), [&](const auto& read) { return read == reads[0]; });
    const auto size = static_cast<ssize_t>(reads[0].size() * sizeof(char32_t));
    const bool written = write(fds[1], reads[0].data(), static_cast<size_t>(size)) == size;
    _exit(alike && written ? 0 : 1);
  }
  close(fds[1]);
  const std::vector<char32_t> alone = readAll(0);
  std::vector<char32_t> theirs(alone.size());
  auto* into = reinterpret_cast<char*>(theirs.data());
  const auto size = static_cast<ssize_t>(theirs.size() * sizeof(char32_t));
  ssize_t got = 0, n;
  while (got < size && (n = read(fds[0], into + got, static_cast<size_t>(size - got))) > 0) got += n;
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(theirs == alone);
}

// Each pair of a double-byte code page reads as the converter reads those two bytes
// alone: one character, or none when it refuses them or makes more or less of them.
TEST(AnsiCodePage, EveryPairDecodesAsItDoesAlone) {
  for (const auto& [cp, name] : {std::pair{932, "windows-932"}, std::pair{936, "windows-936-2000"},
                                 std::pair{949, "windows-949-2000"}, std::pair{950, "windows-950-2000"}}) {
    const AnsiCodePage& page = AnsiCodePage::Get(cp);
    UErrorCode status = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(name, &status);
    ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ASSERT_TRUE(U_SUCCESS(status)) << name;
    int pairs = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
      for (int trail = 0x40; trail <= 0xFE; ++trail) {
        const unsigned char bytes[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
        // A lead byte that is a character of its own never starts a pair.
        if (page.DecodeAt(bytes, 1).codePoint < AnsiCodePage::kUndefinedByteBase) continue;
        status = U_ZERO_ERROR;
        ucnv_reset(cnv);
        UChar buffer[4];
        const int32_t n = ucnv_toUChars(cnv, buffer, 4, reinterpret_cast<const char*>(bytes), 2, &status);
        std::optional<char32_t> alone;
        if (U_SUCCESS(status) && n >= 1 && n <= 2) {
          UChar32 c;
          int32_t i = 0;
          U16_NEXT(buffer, i, n, c);
          if (i == n && c != 0xFFFD && c != 0x1A) alone = static_cast<char32_t>(c);
        }
        const AnsiCodePage::Character read = page.DecodeAt(bytes, 2);
        SCOPED_TRACE(std::to_string(cp) + ": " + std::to_string(lead) + " " + std::to_string(trail));
        if (alone) {
          ++pairs;
          EXPECT_EQ(read.length, 2);
          EXPECT_EQ(read.codePoint, *alone);
        } else {
          EXPECT_NE(read.length, 2);
        }
      }
    }
    ucnv_close(cnv);
    EXPECT_GT(pairs, 5000) << cp;
  }
}

TEST(WinLocale, ValidLocales) {
  struct Case { LocaleId locale; bool valid; } cases[] = {
      {1033, true}, {kGermanPhoneBook, true}, {2055 | 1u << 16, true}, {1033 | 1u << 16, false},
      {kChinesePRC, true}, {kChineseStroke, true}, {1066, true}, {0, false}, {9999, false},
      {1031 | 17u << 16, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidLocaleId(c.locale), c.valid) << c.locale;
  EXPECT_EQ(LocaleAnsiCodePage(kChinesePRC), 936);
  EXPECT_EQ(LocaleAnsiCodePage(1049), 1251);
  EXPECT_EQ(LocaleAnsiCodePage(9999), 1252);
}

TEST(WinLocale, ChinesePRCOrdersByPinyinNotByBytes) {
  // 丌 (ji) lies among the characters that GBK orders by radical, after 中 (zhong).
  const std::string ji = Gbk("丌"), zhong = Gbk("中"), a = Gbk("阿");
  ASSERT_GT(ji, zhong);
  EXPECT_LT(CompareStringLocale(kChinesePRC, kStringSortIgnoreMarks, ji, zhong), 0);
  EXPECT_LT(CompareStringLocale(kChinesePRC, kStringSortIgnoreMarks, a, zhong), 0);
  // The stroke sort puts 中 (4 strokes) before 阿 (7 strokes).
  EXPECT_GT(CompareStringLocale(kChineseStroke, kStringSortIgnoreMarks, a, zhong), 0);
  // Two different characters of one reading never compare equal.
  EXPECT_NE(CompareStringLocale(kChinesePRC, kStringSortIgnoreMarks, Gbk("李"), Gbk("里")), 0);
}

TEST(WinLocale, FlagsSelectWhatIsIgnored) {
  struct Case { LocaleId locale; uint32_t flags; std::string a, b; int expected; } cases[] = {
      {1033, kStringSortIgnoreMarks, "abc", "ABC", -1},
      {1033, kStringSortIgnoreMarks | kNormIgnoreCase, "abc", "ABC", 0},
      {1033, kStringSortIgnoreMarks, "\xE9", "e", 0},            // é
      {1033, kSortStringSort, "\xE9", "e", 1},
      {1033, kStringSortIgnoreMarks, "ab", "abc", -1},
      {1033, kStringSortIgnoreMarks, "a-c", "ab", -1},          // string sort: "-" is a symbol
      {kGerman, kStringSortIgnoreMarks, kCp1252AUmlaut + "b", "Ac", -1},
      {kGermanPhoneBook, kStringSortIgnoreMarks, kCp1252AUmlaut + "b", "Ac", 1},  // Ä reads AE
      {1033 | 5u << 16, kStringSortIgnoreMarks, "b", "a", 1},   // unknown sort: default order
      {9999, kStringSortIgnoreMarks, "b", "a", 1},              // unknown language: still an order
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareStringLocale(c.locale, c.flags, c.a, c.b), c.expected) << c.locale << " " << c.a;
    EXPECT_EQ(CompareStringLocale(c.locale, c.flags, c.b, c.a), -c.expected) << c.locale << " " << c.a;
  }
}

// Comparisons decode into room kept between calls: an order must not depend on what was
// compared before it (a long text, then its own prefix), and a text sorts even with
// itself under every flag.
TEST(WinLocale, OrderDoesNotDependOnEarlierComparisons) {
  const std::vector<std::string> texts = {"", Gbk("离休干部登记表备注很长的一段文字"), Gbk("离休"), Gbk("离"), "a",
                                          "A", "a-b", "ab", "10", "9", std::string("a\x81", 2), "\xE9",
                                          Gbk("张三"), Gbk("李四"), std::string(300, 'z'), "z"};
  for (uint32_t flags : {0u, kStringSortIgnoreMarks, kStringSortIgnoreMarks | kNormIgnoreCase}) {
    const size_t n = texts.size();
    std::vector<int> forward(n * n), backward(n * n);
    for (size_t i = 0; i < n; ++i)
      for (size_t j = 0; j < n; ++j) forward[i * n + j] = CompareStringLocale(kChinesePRC, flags, texts[i], texts[j]);
    for (size_t i = n; i-- > 0;)
      for (size_t j = n; j-- > 0;) backward[i * n + j] = CompareStringLocale(kChinesePRC, flags, texts[i], texts[j]);
    EXPECT_EQ(forward, backward) << flags;
    for (size_t i = 0; i < n; ++i) {
      EXPECT_EQ(forward[i * n + i], 0) << flags << " " << i;
      for (size_t j = 0; j < n; ++j) EXPECT_EQ(forward[i * n + j], -forward[j * n + i]) << flags << " " << i << " " << j;
    }
    EXPECT_LT(CompareStringLocale(kChinesePRC, flags, Gbk("离"), Gbk("离休")), 0) << flags;
  }
}

// A sort makes each text's key once and compares keys byte by byte: for every pair, under
// every locale and flag set a sort uses, the keys must order as the comparison does,
// equal where it finds the texts equal (a symbol it ignores, an accent ignored).
TEST(WinLocale, SortKeysOrderAsTheComparison) {
  const std::vector<std::string> texts = {"", " ", Gbk("离休干部登记表备注很长的一段文字"), Gbk("离休"), Gbk("离"),
                                          "a", "A", "a-b", "ab", "a b", "10", "9", "09", std::string("a\x81", 2),
                                          std::string("\x81", 1), "\xE9", "e", "E", Gbk("张三"), Gbk("张三 "),
                                          Gbk("李四"), Gbk("丌"), Gbk("中"), Gbk("阿"), "abc" + Gbk("张"),
                                          std::string(300, 'z'), "z", std::string("z\0", 2)};
  auto sign = [](int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; };
  for (LocaleId locale : {kChinesePRC, kChineseStroke, LocaleId{1033}, kGermanPhoneBook}) {
    for (uint32_t flags : {0u, kStringSortIgnoreMarks, kStringSortIgnoreMarks | kNormIgnoreCase, uint32_t{kNormIgnoreSymbols}}) {
      std::vector<std::string> keys;
      for (const std::string& text : texts) keys.push_back(LocaleSortKey(locale, flags, text));
      for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = 0; j < texts.size(); ++j)
          EXPECT_EQ(sign(keys[i].compare(keys[j])), CompareStringLocale(locale, flags, texts[i], texts[j]))
              << locale << " " << flags << " " << i << " " << j;
    }
  }
}

TEST(WinLocale, CaseMappingKeepsGbkCharactersWhole) {
  const std::string trailA = "\x81\x61";  // 乤: its trail byte is "a"
  struct Case { LocaleId locale; uint32_t map; std::string in, out; } cases[] = {
      {1033, kMapUpperCase, "abc" + trailA + "d", "ABC" + trailA + "D"},
      {kChinesePRC, kMapUpperCase, "abc" + trailA + "d", "ABC" + trailA + "D"},
      {kChinesePRC, kMapLowerCase, "ABC" + trailA, "abc" + trailA},
      {kChinesePRC, kMapUpperCase, Gbk("ａ表α"), Gbk("Ａ表Α")},  // full-width and Greek letters
      {kChinesePRC, kMapUpperCase, "x\x81", "X\x81"},           // a lone lead byte stays
      {1033, kMapUpperCase, "\xE9", "\xC9"},                    // é alone is a 1252 letter
      {1033, kMapUpperCase, "\xE9z", "\xE9z"},                  // but with a trail it is GBK
      {1033, kMapUpperCase, "\xDF", "\xDF"},                    // ß has no one-letter capital
      {1049, kMapLowerCase, "\xC0", "\xE0"},                    // Cyrillic А in 1251
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MapStringLocale(c.locale, c.map, c.in), c.out) << c.locale << " " << c.in;
  }
}

TEST(WinLocale, ConcurrentComparisonsAgree) {
  const std::vector<std::string> words = {Gbk("张三"), Gbk("李四"), Gbk("王五"), "abc", "ABC", Gbk("丌")};
  auto orderOf = [&](std::vector<std::string> w) {
    std::sort(w.begin(), w.end(), [](const std::string& x, const std::string& y) {
      return CompareStringLocale(kChinesePRC, kStringSortIgnoreMarks, x, y) < 0;
    });
    return w;
  };
  const auto expected = orderOf(words);
  std::vector<std::thread> threads;
  std::vector<int> agree(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] { agree[t] = orderOf(words) == expected; });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(agree, std::vector<int>(4, 1));
}

TEST(WinLocale, OrderDoesNotDependOnTheProcessLocale) {
  // A child process with another default locale and environment must order alike.
  const std::string samples[] = {"i", "I", "\xFD", Gbk("中"), Gbk("丌"), "a-b", "ab"};
  auto signature = [&] {
    std::string s;
    for (const auto& a : samples)
      for (const auto& b : samples) s += static_cast<char>('1' + CompareStringLocale(1033, kStringSortIgnoreMarks, a, b));
    return s;
  };
  const std::string mine = signature();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    setenv("LC_ALL", "tr_TR.UTF-8", 1);
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault("tr_TR", &status);
    std::string theirs = signature();
    ssize_t written = write(fds[1], theirs.data(), theirs.size());
    _exit(written == static_cast<ssize_t>(theirs.size()) ? 0 : 1);
  }
  close(fds[1]);
  std::string theirs(mine.size(), '\0');
  ssize_t got = 0, n;
  while (got < static_cast<ssize_t>(theirs.size()) && (n = read(fds[0], theirs.data() + got, theirs.size() - got)) > 0)
    got += n;
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(theirs, mine);
}
