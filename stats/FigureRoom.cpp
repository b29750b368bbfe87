/*
 * Checks a typed figure against two limits, significant digits first and printed width second, so
 * a figure beyond both is refused for its digits. An empty result means accepted.
 */
#include "stats/FigureRoom.h"

#include "platform/text/Gbk.h"
#include "stats/CellText.h"
#include "stats/PageTableTexts.h"
#include "stats/PageText.h"

namespace stats {

namespace {

using platform::Gbk;

// The digits of a normalised figure from its first non-zero digit on.
int SignificantDigits(const std::string& figure) {
  // Signs, the point and leading zeros do not count, but zeros after the first non-zero digit do:
  // "-0.0120" has 3.
  int digits = 0;
  bool started = false;
  for (char c : figure) {
    if (c < '0' || c > '9') continue;
    started = started || c != '0';
    if (started) ++digits;
  }
  return digits;
}

}  // namespace

std::string FigureRefusal(const std::string& text, int column, int pixelWidth) {
  const std::string figure = mytrim(text);
  if (figure.empty()) return std::string();
  if (SignificantDigits(figure) > kWorkbookDigits)
    return Gbk("\r\n 第") + std::to_string(column + 1) + Gbk("栏：数字最多 ") + std::to_string(kWorkbookDigits) +
           Gbk(" 位有效数字，输入的数字过长，未被接受!  \r\n");
  // A room of 0 switches the width check off. The size compared is in bytes.
  const int room = pixelWidth > 0 ? PadCellRoom(CellBytes(pixelWidth)) : 0;
  if (room > 0 && static_cast<int>(figure.size()) > room)
    return Gbk("\r\n 第") + std::to_string(column + 1) + Gbk("栏最多容纳 ") + std::to_string(room) +
           Gbk(" 个字符，输入的数字过长，未被接受!  \r\n");
  return std::string();
}

}  // namespace stats
