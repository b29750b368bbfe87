#pragma once
// Test helper: the texts a user reads in a window (its title, the visible buttons,
// labels, group titles and the choices shown in its combo boxes), and the English
// words among them.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QHeaderView>
#include <QTreeView>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

namespace platform {

inline QStringList ShownTexts(const QWidget* window) {
  QStringList texts{window->windowTitle()};
  for (const QWidget* widget : window->findChildren<QWidget*>()) {
    if (!widget->isVisibleTo(window)) continue;
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) texts << button->text();
    if (const auto* label = qobject_cast<const QLabel*>(widget)) texts << label->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(widget)) texts << group->title();
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) texts << combo->currentText();
    // A list's or table's visible columns: their headers and the rows shown.
    if (const auto* view = qobject_cast<const QAbstractItemView*>(widget); view && view->model()) {
      const auto* tree = qobject_cast<const QTreeView*>(view);
      const QAbstractItemModel& model = *view->model();
      for (int column = 0; column < model.columnCount(view->rootIndex()); ++column) {
        if (tree && (tree->isColumnHidden(column) || (tree->header()->isSectionHidden(column)))) continue;
        if (!tree && column > 0 && !qobject_cast<const QHeaderView*>(view)) continue;  // a list shows its first column
        if (tree && !tree->header()->isHidden()) texts << model.headerData(column, Qt::Horizontal).toString();
        for (int row = 0; row < model.rowCount(view->rootIndex()); ++row)
          texts << model.index(row, column, view->rootIndex()).data().toString();
      }
    }
  }
  texts.removeAll(QString());
  return texts;
}

// Words of three or more Latin letters, with the accelerator marks taken out; paths
// shown, the home folder's name (a dialog's side bar lists it) and the names of
// formats (`allowed`) are no English text.
inline QStringList EnglishWords(const QStringList& texts, const QStringList& allowed = {QStringLiteral("PDF")}) {
  static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
  QStringList words;
  for (QString text : texts) {
    if (text.startsWith(QLatin1Char('/')) || text == QDir::home().dirName()) continue;
    text.remove(QLatin1Char('&'));
    for (auto match = word.globalMatch(text); match.hasNext();) {
      const QString found = match.next().captured();
      if (!allowed.contains(found)) words << found + QStringLiteral(" in \"") + text + QLatin1Char('"');
    }
  }
  return words;
}

}  // namespace platform
