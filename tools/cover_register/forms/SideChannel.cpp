/*
 * Shows and hides a content widget beside a caption strip. The flag open_ is the state that strip
 * clicks, the mouse leaving and the stay-on setting all act on, and Pop and Fold return at once
 * when it already has the value they would set. Pop sets the flag and shows the content before it
 * runs the handler, so the handler finds the panel open.
 */
#include "tools/cover_register/forms/SideChannel.h"

#include <QHBoxLayout>

namespace tools::cover_register {

namespace {

// The caption read downwards, one character a line, as a strip at the edge shows it.
QString Downwards(const QString& caption) {
  QStringList characters;
  for (const QChar c : caption) characters << QString(c);
  return characters.join('\n');
}

}  // namespace

SideChannel::SideChannel(const QString& caption, QWidget* content, QWidget* parent)
    : QWidget(parent), content_(content) {
  CaptionStrip = new QToolButton(this);
  CaptionStrip->setObjectName("SideChannelCaption");
  CaptionStrip->setText(Downwards(caption));
  CaptionStrip->setToolButtonStyle(Qt::ToolButtonTextOnly);
  CaptionStrip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  CaptionStrip->setFixedWidth(24);
  content_->setParent(this);
  content_->hide();
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(CaptionStrip);
  layout->addWidget(content_);
  connect(CaptionStrip, &QToolButton::clicked, this, [this] {
    if (open_) Fold();
    else Pop();
  });
}

void SideChannel::Pop() {
  if (open_) return;
  open_ = true;
  content_->show();
  // A copy runs: the handler may detach itself meanwhile.
  if (const auto handler = OnPop) handler();
}

void SideChannel::Fold() {
  if (!open_) return;
  open_ = false;
  content_->hide();
}

void SideChannel::SetStayOn(bool stayOn) {
  stayOn_ = stayOn;
  // Turning the setting off folds nothing by itself; the next leave event does.
  if (stayOn_) Pop();
}

void SideChannel::leaveEvent(QEvent* event) {
  if (!stayOn_) Fold();
  QWidget::leaveEvent(event);
}

}  // namespace tools::cover_register
