#pragma once
// The icons and type names of the file and folder dialogs, from the kind of entry
// alone. Qt's own provider asks the MIME database for every file without a known
// extension, which reads the file's first bytes: a folder such as /proc holds files
// whose read never returns (kmsg), and the dialog would freeze the program while it
// lists them. A dialog that shows a folder reads no file of it.

#include <QFileIconProvider>

namespace platform {

class NameOnlyIconProvider : public QFileIconProvider {
 public:
  QIcon icon(IconType type) const override;
  QIcon icon(const QFileInfo& info) const override;
  QString type(const QFileInfo& info) const override;
};

}  // namespace platform
