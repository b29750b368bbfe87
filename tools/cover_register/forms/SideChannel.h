#pragma once
// SideChannel: a panel that lies folded at the edge of its frame as a narrow strip
// with its caption. A click on the strip pops the panel out beside it; a second click
// folds it again. While its stay-on setting is off, the panel also folds when the
// mouse leaves it. Turning stay-on on pops a folded panel out.

#include <QToolButton>
#include <QWidget>

#include <functional>

namespace tools::cover_register {

class SideChannel : public QWidget {
 public:
  SideChannel(const QString& caption, QWidget* content, QWidget* parent = nullptr);

  bool IsOpen() const { return open_; }
  void Pop();
  void Fold();
  bool StayOn() const { return stayOn_; }
  void SetStayOn(bool stayOn);

  QToolButton* CaptionStrip;
  // Runs each time the panel pops out.
  std::function<void()> OnPop;

 protected:
  void leaveEvent(QEvent* event) override;

 private:
  QWidget* content_;
  bool open_ = false;
  bool stayOn_ = false;
};

}  // namespace tools::cover_register
