/*
 * Shows a message as a modal-style warning box through the platform's dialog service, under one
 * fixed GBK caption.
 */
#include "stats/ExchangeProgress.h"

#include "platform/dialogs/DialogService.h"
#include "platform/text/Gbk.h"

namespace stats {

void ExchangeWarning(const std::string& text) {
  static const std::string kCaption = platform::Gbk("系统提示");
  platform::Dialogs().MessageBox(text, kCaption, platform::MessageButtons::Ok, platform::MessageIcon::Warning);
}

}  // namespace stats
