#pragma once
// The cell that starts a run of 16 stored bytes, read at once for the summing's scan of
// a sub-table's text (hundreds of cells of a few bytes, thousands of texts): the bytes
// are classed together (separators, digits, points) and a short plain cell's digits
// are read as a count by a fixed run of operations, instead of a test and a branch for
// every byte (the scan takes about a sixth less time so, though it runs more
// instructions). Built where the processor has 16-byte vectors (x86-64, SSE2);
// elsewhere the scan reads every cell byte by byte.

#include <cstdint>

#if defined(__SSE2__) && defined(__x86_64__)
#define STATS_CELL_IN_SIXTEEN_BYTES 1
#endif

namespace stats {

#if defined(STATS_CELL_IN_SIXTEEN_BYTES)

struct CellInSixteenBytes {
  unsigned length = 0;  // the cell's bytes up to its separator (a "," or a ";"); 16: none among them
  // A cell of up to 8 bytes of the plain form (an optional "-", a digit, then digits
  // and at most one "."), or empty: read as its digits without the point, with its
  // sign, and its decimals (an empty cell as 0).
  bool read = false;
  int64_t digits = 0;
  int scale = 0;
};

// Reads the cell that starts at `at`, where 16 bytes are readable. Out of line: inlined
// into the scan, its selects became branches and the scan took about a tenth longer.
CellInSixteenBytes ReadCellInSixteenBytes(const char* at);

#endif

}  // namespace stats
