#pragma once
// Test helper: the texts a user reads in a window (its title, the visible buttons,
// labels, group titles and the choices shown in its combo boxes), and the English
// words among them.

#include <QAbstractButton>
#include <QComboBox>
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
  }
  texts.removeAll(QString());
  return texts;
}

// Words of three or more Latin letters, with the accelerator marks taken out; paths
// shown and the names of formats (`allowed`) are no English text.
inline QStringList EnglishWords(const QStringList& texts, const QStringList& allowed = {QStringLiteral("PDF")}) {
  static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
  QStringList words;
  for (QString text : texts) {
    if (text.startsWith(QLatin1Char('/'))) continue;
    text.remove(QLatin1Char('&'));
    for (auto match = word.globalMatch(text); match.hasNext();) {
      const QString found = match.next().captured();
      if (!allowed.contains(found)) words << found + QStringLiteral(" in \"") + text + QLatin1Char('"');
    }
  }
  return words;
}

}  // namespace platform
