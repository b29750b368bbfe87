/*
 * Refills a list box from a ListChoice with the box's signals blocked, so its selection handlers
 * do not run for the refill.
 */
#include "stats/forms/ListChoiceBox.h"

#include <QListWidget>
#include <QSignalBlocker>

#include "platform/qt/QtText.h"
#include "stats/TbCatalogue.h"

namespace stats {

void ShowListChoice(QListWidget& box, const ListChoice& choice) {
  const QSignalBlocker quiet(box);
  box.clear();
  for (const std::string& item : choice.items) box.addItem(platform::ToQString(item));
  box.setCurrentRow(choice.selected);
}

}  // namespace stats
