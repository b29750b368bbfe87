/*
 * Builds the whole about box in its constructor: a sunken panel with the icon and three labels,
 * and below it a button that ends the dialog. The widgets hang on the dialog or the panel as Qt
 * children and are freed with it, so the public pointers own nothing.
 */
#include "shell/forms/About.h"

#include <QApplication>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/qt/FontMapping.h"
#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"

namespace shell {

namespace {

using platform::Text;

}  // namespace

TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner) {
  setObjectName("AboutBox");
  setWindowTitle(Text("关于"));
  // CustomizeWindowHint switches off the default title-bar decorations, so the title and the close
  // button have to be asked for by name.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  auto* panel = new QFrame(this);
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Sunken);
  auto* icon = new QLabel(panel);
  icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
  ProductName = new QLabel(Text("Tovusys"), panel);
  ProductName->setObjectName("ProductName");
  ProductName->setFont(platform::SongTiFont(24, true));
  ProductName->setStyleSheet("color: navy");
  // The product name stands out from the panel, raised with a shadow.
  auto* shadow = new QGraphicsDropShadowEffect(ProductName);
  shadow->setOffset(2, 2);
  shadow->setBlurRadius(2);
  shadow->setColor(Qt::gray);
  // The label takes ownership of the effect and would delete an earlier one.
  ProductName->setGraphicsEffect(shadow);
  Version = new QLabel(Text("WinTovu2010"), panel);
  Version->setObjectName("Version");
  Version->setFont(platform::SongTiFont(10));
  Copyright = new QLabel(Text("2010-10-21"), panel);
  Copyright->setObjectName("Copyright");
  Copyright->setFont(platform::SongTiFont(10));

  auto* top = new QHBoxLayout();
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addWidget(ProductName, 1);
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->addLayout(top);
  panelLayout->addSpacing(12);
  panelLayout->addWidget(Version);
  panelLayout->addWidget(Copyright);
  // The stretch takes the spare height, which keeps the labels together at the top of the panel.
  panelLayout->addStretch(1);

  OKButton = new QPushButton(Text("确定"), this);
  OKButton->setObjectName("OKButton");
  // Enter presses the default button.
  OKButton->setDefault(true);
  // accept() closes the dialog and ends the modal loop that exec() runs.
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->addWidget(panel);
  layout->addWidget(OKButton, 0, Qt::AlignHCenter);
  setFixedSize(300, 220);
}

}  // namespace shell
