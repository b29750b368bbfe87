#pragma once
// The print selection and the preview window over a set's tables, with scripted
// dialogs and the page files going to a folder of the test's own.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/qt/QtText.h"
#include "platform/tests/JpegDecode.h"
#include "stats/forms/Tdhk.h"
#include "stats/forms/Tlist6.h"
#include "stats/forms/Tprview.h"
#include "stats/tests/SetDataFixture.h"

namespace stats::formtests {

class PreviewFixture : public fixtures::SetDataFixture {
 protected:
  PreviewFixture() : use_(dialogs) {}
  void SetUp() override {
    SetDataFixture::SetUp();
    list6 = std::make_unique<Tlist6>(Main(), dhk);
    prview = std::make_unique<Tprview>(Main(), *list6);
    prview->tempFolder = platform::IncludeTrailingBackslash(temp.Win(""));
  }
  void TearDown() override {
    prview.reset();
    list6.reset();
    SetDataFixture::TearDown();
  }

  std::string Label() const { return platform::ToGbk(prview->Label1->text()); }
  // The page file of sheet k, decoded.
  platform::testing::Decoded PageFile(int k) const {
    platform::testing::Decoded decoded;
    EXPECT_TRUE(platform::testing::Decode(temp.ReadText("temp" + std::to_string(k) + ".jpg"), decoded)) << k;
    return decoded;
  }

  platform::ScriptedDialogService dialogs;
  platform::ScopedDialogService use_;
  platform::TempTestFolder temp;
  Tdhk dhk;
  std::unique_ptr<Tlist6> list6;
  std::unique_ptr<Tprview> prview;
};

}  // namespace stats::formtests
