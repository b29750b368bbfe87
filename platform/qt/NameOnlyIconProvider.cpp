/*
 * Answers from isDir() alone: folders get the generic folder icon and name, and every other entry,
 * whatever its extension, the file ones.
 */
#include "platform/qt/NameOnlyIconProvider.h"

#include <QFileInfo>

namespace platform {

QIcon NameOnlyIconProvider::icon(IconType type) const { return QFileIconProvider::icon(type); }

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const {
  return QFileIconProvider::icon(info.isDir() ? Folder : File);
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const {
  return info.isDir() ? QStringLiteral("文件夹") : QStringLiteral("文件");
}

}  // namespace platform
