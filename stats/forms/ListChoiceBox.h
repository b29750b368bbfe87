#pragma once
// A list box showing a ListChoice: its items (GBK) and its selected index.

class QListWidget;

namespace stats {

struct ListChoice;

void ShowListChoice(QListWidget& box, const ListChoice& choice);

}  // namespace stats
