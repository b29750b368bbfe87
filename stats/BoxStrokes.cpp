/*
 * Answers which strokes a box character has and which character has a given set of strokes. Both
 * answers come from one pair of maps that Maps() builds from kSideTables on first use and that are
 * only read afterwards. NeighbourClass combines the first lookup with a turn to the opposite side.
 */
#include "stats/BoxStrokes.h"

#include <map>

#include "platform/text/Gbk.h"

namespace stats {
namespace {

// For each side, the characters with a light and with a heavy stroke towards it
// (UTF-8 here, GBK once built).
struct SideTable {
  BoxSide side;
  const char* light;
  const char* heavy;
};

// A character's strokes are spread over the rows: "┌" is listed as light under Down and Right and
// is absent from Up and Left. A character has to be entered under each side where it has a stroke.
constexpr SideTable kSideTables[] = {
    {BoxSide::Down, "│┌┍┐┑├┝┞┡┤┥┦┩┬┭┮┯┼┽┾┿╀╃╄╇", "┃┎┏┒┓┟┠┢┣┧┨┪┫┰┱┲┳╁╂╅╆╈╉╊╋"},
    {BoxSide::Right, "─┌┎└┖├┞┟┠┬┭┰┱┴┵┸┹┼┽╀╁╂╃╅╉", "━┍┏┕┗┝┡┢┣┮┯┲┳┶┷┺┻┾┿╄╆╊╇╈╋"},
    {BoxSide::Up, "│└┕┘┙├┝┟┢┤┥┧┪┴┵┶┷┼┽┾┿╁╅╆╈", "┃┖┗┚┛┞┠┡┣┦┨┩┫┸┹┺┻╀╂╃╄╇╉╊╋"},
    {BoxSide::Left, "─┐┒┘┚┤┦┧┨┬┮┰┲┴┶┸┺┼┾╀╁╂╄╆╊", "━┑┓┙┛┥┩┪┫┭┯┱┳┵┷┹┻┽┿╃╅╇╈╉╋"},
};

struct StrokeMaps {
  // Ordered by GBK bytes, which gives allChars its code order.
  std::map<std::string, BoxStrokes> byChar;
  std::map<std::string, std::string> charByStrokes;  // key: the four weights as digits
  std::string allChars;
};

std::string StrokeKey(const BoxStrokes& strokes) {
  std::string key;
  // The digits follow BoxSide, that is up, right, down, left, so "┌" has the key "0110".
  for (BoxStroke s : strokes.side) key += static_cast<char>('0' + static_cast<int>(s));
  return key;
}

void AddSide(StrokeMaps& maps, BoxSide side, const char* utf8, BoxStroke weight) {
  const std::string gbk = platform::Gbk(utf8);
  // Takes two bytes per character. The first mention of a character creates its entry without
  // strokes, and later rows fill in further sides.
  for (size_t i = 0; i + 1 < gbk.size(); i += 2) maps.byChar[gbk.substr(i, 2)][side] = weight;
}

const StrokeMaps& Maps() {
  static const StrokeMaps maps = [] {
    StrokeMaps m;
    for (const SideTable& t : kSideTables) {
      AddSide(m, t.side, t.light, BoxStroke::Light);
      AddSide(m, t.side, t.heavy, BoxStroke::Heavy);
    }
    // The reverse map can be built only after all rows are in, as a character's key is incomplete
    // until then.
    for (const auto& [ch, strokes] : m.byChar) {
      m.charByStrokes[StrokeKey(strokes)] = ch;
      m.allChars += ch;
    }
    return m;
  }();
  return maps;
}

}  // namespace

bool BoxStrokes::Any() const {
  for (BoxStroke s : side) {
    if (s != BoxStroke::None) return true;
  }
  return false;
}

// Works because BoxSide runs round the cell: Up (0) gives Down (2), and Left (3) gives 5 % 4 = 1,
// Right.
BoxSide OppositeSide(BoxSide side) { return static_cast<BoxSide>((static_cast<int>(side) + 2) % 4); }

BoxStrokes StrokesOf(std::string_view twoBytes) {
  if (twoBytes.size() != 2) return {};
  const auto& byChar = Maps().byChar;
  const auto found = byChar.find(std::string(twoBytes));
  return found == byChar.end() ? BoxStrokes{} : found->second;
}

// For the cell above, `from` is Up and its downward stroke is the one that meets the caret cell.
BoxStroke NeighbourClass(std::string_view twoBytes, BoxSide from) { return StrokesOf(twoBytes)[OppositeSide(from)]; }

std::string BoxCharWithStrokes(const BoxStrokes& strokes) {
  const auto& charByStrokes = Maps().charByStrokes;
  const auto found = charByStrokes.find(StrokeKey(strokes));
  return found == charByStrokes.end() ? std::string() : found->second;
}

const std::string& StrokeBearingBoxChars() { return Maps().allChars; }

}  // namespace stats
