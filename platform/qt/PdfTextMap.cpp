#include "platform/qt/PdfTextMap.h"

#include <QFont>
#include <QRawFont>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {

constexpr char32_t kFirstBelowIdeographs = 0x2E80;  // CJK radicals, strokes, extension A
constexpr char32_t kFirstIdeograph = 0x4E00;
constexpr char32_t kLastIdeograph = 0x9FFF;

std::vector<quint32> GlyphsOf(const QRawFont& font, char32_t first, char32_t last) {
  std::vector<char32_t> codes;
  for (char32_t c = first; c <= last; ++c) codes.push_back(c);
  QString text = QString::fromUcs4(codes.data(), static_cast<qsizetype>(codes.size()));
  QList<quint32> glyphs = font.glyphIndexesForString(text);
  return std::vector<quint32>(glyphs.begin(), glyphs.end());
}

// Code points below the ideographs -> the ideograph drawn with the same glyph, taken
// from the CJK font the suite draws with.
std::unordered_map<char32_t, char32_t> BuildSameGlyphMap() {
  std::unordered_map<char32_t, char32_t> map;
  QRawFont font = QRawFont::fromFont(QFont(QStringLiteral("Noto Sans CJK SC")));
  if (!font.isValid()) return map;
  std::vector<quint32> ideographs = GlyphsOf(font, kFirstIdeograph, kLastIdeograph);
  std::unordered_map<quint32, char32_t> ideographOfGlyph;
  for (size_t i = 0; i < ideographs.size(); ++i)
    if (ideographs[i] != 0) ideographOfGlyph.emplace(ideographs[i], kFirstIdeograph + static_cast<char32_t>(i));
  std::vector<quint32> below = GlyphsOf(font, kFirstBelowIdeographs, kFirstIdeograph - 1);
  for (size_t i = 0; i < below.size(); ++i) {
    auto found = ideographOfGlyph.find(below[i]);
    if (below[i] != 0 && found != ideographOfGlyph.end())
      map.emplace(kFirstBelowIdeographs + static_cast<char32_t>(i), found->second);
  }
  return map;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Rewrites the 4-digit hex code at `at` (after "<") when it names a code point with
// an ideograph of the same glyph.
void MendCode(std::string& pdf, size_t at) {
  char32_t code = 0;
  for (size_t i = 0; i < 4; ++i) {
    int digit = HexValue(pdf[at + i]);
    if (digit < 0) return;
    code = code * 16 + static_cast<char32_t>(digit);
  }
  char32_t ideograph = IdeographOfSameGlyph(code);
  if (ideograph == code) return;
  static const char kDigits[] = "0123456789abcdef";
  for (size_t i = 0; i < 4; ++i) pdf[at + i] = kDigits[(ideograph >> (12 - 4 * i)) & 0xF];
}

// The "<xxxx>" codes of one line of a bfrange section.
std::vector<size_t> CodesOfLine(const std::string& pdf, size_t begin, size_t end) {
  std::vector<size_t> codes;
  for (size_t at = pdf.find('<', begin); at < end; at = pdf.find('<', at + 1))
    if (at + 5 < end && pdf[at + 5] == '>') codes.push_back(at + 1);
  return codes;
}

// One bfrange line maps source codes to text: "<first> <last> <text>" maps a run to
// consecutive code points (only a run of one can be changed), "<first> <last>
// [<text> ...]" gives each its own.
void MendRangeLine(std::string& pdf, size_t begin, size_t end) {
  std::vector<size_t> codes = CodesOfLine(pdf, begin, end);
  if (codes.size() < 3) return;
  bool list = pdf.find('[', begin) < end;
  if (list) {
    for (size_t i = 2; i < codes.size(); ++i) MendCode(pdf, codes[i]);
  } else if (pdf.compare(codes[0], 4, pdf, codes[1], 4) == 0) {
    MendCode(pdf, codes[2]);
  }
}

void MendTextMap(std::string& pdf, size_t begin, size_t end) {
  static const std::string kRangesBegin = "beginbfrange";
  static const std::string kRangesEnd = "endbfrange";
  for (size_t section = pdf.find(kRangesBegin, begin); section < end;
       section = pdf.find(kRangesBegin, section + 1)) {
    size_t sectionEnd = std::min(pdf.find(kRangesEnd, section), end);
    size_t line = pdf.find('\n', section);
    while (line < sectionEnd) {
      size_t next = pdf.find('\n', line + 1);
      MendRangeLine(pdf, line + 1, std::min(next, sectionEnd));
      line = next;
    }
  }
}

}  // namespace

char32_t IdeographOfSameGlyph(char32_t codePoint) {
  static const std::unordered_map<char32_t, char32_t> map = BuildSameGlyphMap();
  auto found = map.find(codePoint);
  return found == map.end() ? codePoint : found->second;
}

bool MendPdfTextMaps(const std::string& linuxPath) {
  std::string pdf;
  {
    std::ifstream in(linuxPath, std::ios::binary);
    if (!in) return false;
    pdf.assign(std::istreambuf_iterator<char>(in), {});
  }
  static const std::string kMapStart = "/CIDInit /ProcSet findresource begin";
  static const std::string kMapEnd = "endcmap";
  const std::string original = pdf;
  for (size_t start = pdf.find(kMapStart); start != std::string::npos; start = pdf.find(kMapStart, start + 1)) {
    size_t end = pdf.find(kMapEnd, start);
    if (end == std::string::npos) break;
    MendTextMap(pdf, start, end);
  }
  if (pdf == original) return true;
  std::fstream out(linuxPath, std::ios::binary | std::ios::in | std::ios::out);
  return out.write(pdf.data(), static_cast<std::streamsize>(pdf.size())) && out.flush();
}

}  // namespace platform
