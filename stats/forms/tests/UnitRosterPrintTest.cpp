// The unit roster fitted to the device it is printed on: a long unit name stays within
// its column (smaller, or cut short when even the smallest size is too wide) and the
// title is centred across the page, clear of the first row. The fitted page is drawn
// into a PDF as the printer draws it.

#include "stats/forms/UnitRosterPrint.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPainter>
#include <QPdfWriter>
#include <filesystem>

#include "platform/qt/QtText.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"

namespace stats {
namespace {

using platform::Gbk;

int WidthOf(const RosterItem& item, QPaintDevice& device) {
  return QFontMetrics(RosterItemFont(item), &device).horizontalAdvance(platform::ToQString(item.text));
}

// The texts that run past the right edge of their box (less its indent), as "text".
std::vector<std::string> Overruns(const RosterPage& page, QPaintDevice& device) {
  std::vector<std::string> overruns;
  for (size_t i = 1; i < page.size(); ++i) {
    const RosterItem& box = page[i - 1];
    const RosterItem& text = page[i];
    if (box.kind != RosterItem::Kind::Box || text.kind != RosterItem::Kind::Text) continue;
    if (text.x + WidthOf(text, device) > box.x + box.width - (text.x - box.x))
      overruns.push_back(platform::GbkToUtf8(text.text));
  }
  return overruns;
}

TEST(UnitRosterPrint, ALongUnitNameStaysInItsColumnAndTheTitleIsCentred) {
  platform::TempTestFolder temp;
  const std::string pdf = temp.Linux("roster.pdf");
  QPdfWriter writer(QString::fromStdString(pdf));
  writer.setResolution(600);  // the program-wide printer's
  writer.setPageSize(QPageSize(QPageSize::A4));
  QPainter canvas(&writer);

  RosterItem body;
  body.fontName = Gbk("宋体");
  body.pointSize = 13;
  const RosterMetrics metrics{600, 600, 96, writer.width(), writer.height(), QFontMetrics(RosterItemFont(body), &writer).height()};
  const std::vector<RosterColumn> columns = {
      {Gbk("编号"), 47}, {Gbk("单位"), 261}, {Gbk("填报人"), 84}, {Gbk("电话号码"), 179}};
  const std::string sixteen = Gbk("北京市某某区离退休干部管理中心站");
  const std::string tooLong = sixteen + sixteen + sixteen;
  const std::vector<std::vector<std::string>> records = {
      {"1", sixteen, Gbk("张三"), "01088886666"}, {"2", Gbk("财政局"), Gbk("李四"), "1"}, {"3", tooLong, "", ""}};
  std::vector<RosterPage> pages = RosterPages(Gbk("统 计 人 员 花 名 册"), metrics, columns, records);
  ASSERT_EQ(pages.size(), 1u);
  RosterPage& page = pages[0];
  // As laid out, the long names run into the column of 填报人.
  EXPECT_EQ(Overruns(page, writer).size(), 2u);

  FitRosterPage(page, writer.width(), writer);
  EXPECT_TRUE(Overruns(page, writer).empty());
  const RosterItem& title = page[0];
  EXPECT_NEAR(title.x + WidthOf(title, writer) / 2, writer.width() / 2, 1);
  const RosterItem& firstBox = page[2];
  ASSERT_EQ(firstBox.kind, RosterItem::Kind::Box);
  EXPECT_LE(title.y + QFontMetrics(RosterItemFont(title), &writer).height(), firstBox.y);
  // The sixteen characters stay whole, a little smaller; what cannot fit even at the
  // smallest size is cut short; the short texts keep their size.
  int shown = 0;
  for (const RosterItem& item : page) {
    if (item.text == sixteen) {
      ++shown;
      EXPECT_LT(item.pointSize, 13);
      EXPECT_GE(item.pointSize, 6);
    }
    if (item.text == Gbk("财政局") || item.text == Gbk("张三")) {
      EXPECT_EQ(item.pointSize, 13);
    }
    if (item.text.starts_with(Gbk("北京")) && item.text != sixteen) {
      EXPECT_EQ(item.pointSize, 6);
      EXPECT_TRUE(item.text.ends_with(Gbk("…")) || item.text.ends_with("...")) << platform::GbkToUtf8(item.text);
    }
  }
  EXPECT_EQ(shown, 1);

  DrawRosterPage(canvas, page);
  canvas.end();
  EXPECT_GT(std::filesystem::file_size(pdf), 0u);
}

}  // namespace
}  // namespace stats
