#pragma once

#include <QAbstractItemView>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>

namespace shell {

// The look of the maintenance dialogs' read-only lists: no editing in place, rows at
// `rowPercent` per cent of the height of a line of `face`, titles two lines high, centred, in
// blue, and the last column taking what width is left.
inline void SetReadOnlyListLook(QTableView& grid, const QFont& face, int rowPercent) {
  grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid.verticalHeader()->setDefaultSectionSize((QFontMetrics(face).height() + 4) * rowPercent / 100);
  QHeaderView* titles = grid.horizontalHeader();
  titles->setStyleSheet("QHeaderView::section { color: blue; }");
  titles->setMinimumHeight(2 * QFontMetrics(titles->font()).height() + 8);
  titles->setDefaultAlignment(Qt::AlignCenter);
  titles->setHighlightSections(false);
  titles->setStretchLastSection(true);
}

}  // namespace shell
