// The test server's reading of the older filter image: a prepared filter tree, linked
// and saved as a client sends it to a server before 30400, reads back as the tree the
// client's cursor holds, argument lists and all.

#include <gtest/gtest.h>

#include <string>

#include "engine/expr/ExpressionImage.h"
#include "engine/expr/ExpressionTree.h"
#include "engine/storage/tests/RecordsFixture.h"
#include "engine/storage/tests/RemoteCursorWorkload.h"
#include "engine/storage/tests/RemoteTestServerFilterImage.h"
#include "platform/tests/TempTestFolder.h"

using namespace korvel;
using namespace korvel::test;

TEST(OlderFilterImageReadTest, TheOlderImageReadsBackAsThePreparedTree) {
  InitializeEngine();
  platform::TempTestFolder folder;
  TDataSession* session = CreateSession();
  TDataDirectory* directory = session->OpenDirectory("Staff", folder.Win(""), false);
  MakeStaffTable(*directory);
  {
    TDataCursor cursor(*directory);
    cursor.SetTableName("Staff");
    cursor.Open();
    for (const char* text : {"Num BETWEEN 2 AND 4", "Num NOT BETWEEN 2 AND Num + 1", "Name IN ('p1', 'p4', 'x')",
                             "UPPER(Name) LIKE 'P%'", "SUBSTRING(Name FROM 2 FOR 1) = '5'", "ABS(Num - 4) < 2",
                             "POS('1' IN Name) > 0", "IF(Num > 2 THEN Name ELSE 'x') = 'x'"}) {
      SCOPED_TRACE(text);
      TFilter* filter = cursor.AddFilter(std::string(text), TFilterOptions{});
      ASSERT_TRUE(OlderImageCarries(filter->Expression()));
      ExpressionHolder linked(CloneExpression(filter->Expression()));
      LinkArguments(linked.get());
      ByteBuffer image;
      SaveExpression(linked.get(), image);
      ExpressionHolder read(ReadFilterImage(std::string_view(reinterpret_cast<const char*>(image.data()), image.size()),
                                            true));
      EXPECT_TRUE(SameExpression(read.get(), filter->Expression()));
      cursor.DropFilter(filter);
    }
  }
  FreeSession(session);
  FinalizeEngine();
}
