#pragma once
// ExchangeProgress: what a submission or receive job tells its form while it runs
// (the file being copied, the progress bar) and asks it (whether the operator has
// cancelled, after letting pending window messages run). The default does nothing
// and never cancels, so a job runs without a window too.

#include <string>

namespace stats {

class ExchangeProgress {
 public:
  virtual ~ExchangeProgress() = default;
  // The file being copied or read (Label3).
  virtual void ShowFile(const std::string& /*winPath*/) {}
  virtual void SetRange(int /*maximum*/) {}
  virtual void SetPosition(int position) { position_ = position; }
  int Position() const { return position_; }
  void Step() { SetPosition(position_ + 1); }
  // Lets pending window messages run; false once the operator has cancelled.
  virtual bool Proceed() { return true; }

 private:
  int position_ = 0;
};

// A message of the exchange functions: title "系统提示", a warning icon, OK.
void ExchangeWarning(const std::string& text);

}  // namespace stats
