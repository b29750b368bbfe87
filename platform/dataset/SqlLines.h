#pragma once
// The lines of a query's SQL text, as programs build it: Clear, then Add line by line,
// or Text at once. The query is told of every change (it closes and reads its
// parameters again).

#include <functional>
#include <string>
#include <vector>

namespace platform {

class SqlLines {
 public:
  void Clear() { Change([&] { lines_.clear(); }); }
  void Add(const std::string& line) { Change([&] { lines_.push_back(line); }); }
  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& operator[](int index) const { return lines_.at(index); }
  // The lines, each followed by a line break.
  std::string Text() const {
    std::string text;
    for (const std::string& line : lines_) text += line + "\r\n";
    return text;
  }
  // Splits at line breaks.
  void SetText(const std::string& text) {
    Change([&] {
      lines_.clear();
      size_t at = 0;
      while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines_.push_back(line);
        at = end + 1;
      }
    });
  }

  std::function<void()> OnChanging;
  std::function<void()> OnChange;

 private:
  template <typename Edit>
  void Change(Edit edit) {
    if (OnChanging) OnChanging();
    edit();
    if (OnChange) OnChange();
  }
  std::vector<std::string> lines_;
};

}  // namespace platform
