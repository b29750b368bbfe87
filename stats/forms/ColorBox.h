#pragma once
// ColorBox: a drop-down list of named colours (the standard ones and a few of the
// program's own) holding a colour value in the platform's order (0x00BBGGRR). A value
// that is not in the list is added to it under its six-digit text.

#include <QComboBox>

#include <cstdint>

namespace stats {

class ColorBox : public QComboBox {
 public:
  explicit ColorBox(QWidget* parent = nullptr);

  int32_t Color() const;
  void SetColor(int32_t color);
};

}  // namespace stats
