#pragma once
// .BDY definitions from elsewhere, as the .BDY fuzzer and the tests that replay its
// saved inputs both use them: an input is the bytes of a .BDY file. The import reads
// it and refuses a sub-table larger than the entry form and print hold; a definition
// it takes must read back as itself once written (as the editor writes it and the
// import reads the edit), and its sub-table is laid out on the entry form in each of
// its modes and scrolled to its end. The check answers with an empty text when all
// that holds; else the text says what did not. Memory faults and endless work are the
// sanitizers' and the fuzzer's to report.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/TextLines.h"
#include "stats/BdyText.h"
#include "stats/DatawhLayout.h"
#include "stats/DatawhLoad.h"

namespace stats::bdy_fuzz {

inline SubTableLook LookOf(const BdyRow& row) {
  SubTableLook look;
  look.number = 1;
  look.title = row.Text(BdySection::Title);
  look.heads = row.Text(BdySection::Heads);
  look.stubs = row.Text(BdySection::Stubs);
  look.notes = row.Text(BdySection::Remark);
  look.rows = row.dataRows;
  look.columns = row.dataColumns;
  look.appendixColumns = row.appendixColumns;
  return look;
}

inline std::string CheckDefinition(std::string_view bytes) {
  const std::optional<BdyRow> row = ParseBdyLines(SplitBdyLines(bytes));
  if (!row || !BdySizeRefusal(*row).empty()) return "";
  const std::optional<BdyRow> back = ParseBdyLines(WriteBdyLines(*row));
  if (!back || *back != *row) return "the written definition reads back otherwise";
  const std::optional<BdyRow> edited = ParseBdyLines(SplitBdyLines(platform::JoinTextLines(WriteBdyLines(*row))));
  if (!edited || *edited != *row) return "the edited definition reads back otherwise";
  const SubTableLook look = LookOf(*row);
  for (int mode : {0, 1}) {
    for (bool numbered : {false, true}) {
      LayoutSettings settings;
      settings.mode = mode;
      settings.numberedView = numbered;
      const DatawhLayout layout = LayOutSubTable(look, settings);
      ScrolledHead(layout, look.columns);
      ScrolledStubs(layout, look.rows, layout.gridHeight);
    }
  }
  LoadedColumnWidths(look);
  return "";
}

}  // namespace stats::bdy_fuzz
