/*
 * Derives typed values from a cell's coordinates alone, so both sides regenerate identical input,
 * and supplies the formula text and the keyed form in which results are compared.
 */
#include "bench/stats/FormulaWorkload.h"

namespace bench {

int FormulaCellValue(int set, int unit, int table, int row, int col) {
  uint32_t x = static_cast<uint32_t>(set * 7919 + unit * 104729 + table * 1299709 + row * 31 + col);
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return static_cast<int>(x % 1000);
}

std::string FormulaTextFor(int table) {
  const std::string t = std::to_string(table);
  // H stops at 19 for column 11 because [20,11] holds the W sum.
  return "[20,11]=W:[2," + t + ",1,1,#]+W:[2," + t + ",2,2,1+2+3]\r\n"
         "[H,11]=%:[H,1]/N:[H,12];H=1...19\r\n"
         "[H,12]=N:[H,1...10];H=1...20\r\n"
         "[20,L]=N:[1...19,L];L=1...10";
}

TComputedCells CellsByKey(const std::vector<TComputedCell>& cells) {
  TComputedCells byKey;
  for (const auto& [key, value] : cells) byKey[key] = value;
  return byKey;
}

}  // namespace bench
