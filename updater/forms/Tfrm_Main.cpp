/*
 * Builds the update window in code, hands the typed folder to UpdateProcedure and runs the
 * application around it. The path stays in edt_Path as a Qt string and crosses to GBK on its way
 * to the folder dialog or the procedure. The update runs inside the click handler, on the thread
 * that also draws the window, so its callbacks keep the status bar current. RunSeltor puts the
 * dialog service in place before it applies the drive settings, because a failure there is
 * reported through it.
 */
#include "updater/forms/Tfrm_Main.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <exception>

#include "platform/dialogs/DialogService.h"
#include "platform/files/ShownPath.h"
#include "platform/files/WinPath.h"
#include "platform/qt/QtDialogService.h"
#include "platform/qt/QtText.h"
#include "platform/qt/ScreenFit.h"
#include "platform/qt/SuiteApplication.h"
#include "platform/settings/DriveSettings.h"
#include "platform/system/InstanceLock.h"
#include "updater/UpdateProcedure.h"

namespace updater {

using platform::Text;

// Widgets and layouts get a Qt parent, directly or when one layout is added to another, so the
// window deletes them and the class needs no destructor.
Tfrm_Main::Tfrm_Main(const std::vector<CarriedFile>& files, QWidget* parent) : QWidget(parent), files_(files) {
  setObjectName("frm_Main");
  setWindowTitle(Text("Tovusys更新程序"));
  // Borders with the system menu and minimise only.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

  Panel1 = new QFrame(this);
  Panel1->setFrameShape(QFrame::Panel);
  Panel1->setFrameShadow(QFrame::Raised);
  auto* panelText = new QLabel(Text("把2014版软件更新至2015版"), Panel1);
  QFont bigger = panelText->font();
  bigger.setPointSize(bigger.pointSize() + 3);
  bigger.setBold(true);
  panelText->setFont(bigger);
  auto* panelLayout = new QHBoxLayout(Panel1);
  panelLayout->addWidget(panelText, 0, Qt::AlignCenter);
  panelLayout->setContentsMargins(8, 12, 8, 12);

  Label1 = new QLabel(Text("请选择Tovusys2014所在的目录："), this);
  GroupBox1 = new QGroupBox(Text("请选择目录"), this);
  edt_Path = new QLineEdit(Text("C:\\Tovu2014"), GroupBox1);
  btn_Browse = new QPushButton(Text("浏览"), GroupBox1);
  auto* groupLayout = new QHBoxLayout(GroupBox1);
  groupLayout->addWidget(edt_Path, 1);
  groupLayout->addWidget(btn_Browse);

  btn_Ok = new QPushButton(Text("更新"), this);
  btn_Cancel = new QPushButton(Text("取消"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btn_Ok);
  buttons->addWidget(btn_Cancel);

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setSizeGripEnabled(false);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Panel1);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(12, 4, 12, 4);
  body->addWidget(Label1);
  body->addWidget(GroupBox1);
  body->addLayout(buttons);
  layout->addLayout(body);
  layout->addWidget(StatusBar1);
  layout->setContentsMargins(0, 0, 0, 0);

  connect(btn_Browse, &QPushButton::clicked, this, [this] { btn_BrowseClick(); });
  connect(btn_Ok, &QPushButton::clicked, this, [this] { btn_OkClick(); });
  connect(btn_Cancel, &QPushButton::clicked, this, [this] { btn_CancelClick(); });
  setMinimumWidth(420);
  // sizeHint() comes from the layouts, so this has to follow once they are filled. expandedTo
  // takes the larger of each dimension: a hint of 380 by 200 gives 420 by 200, one of 500 by 200
  // stays as it is.
  setFixedSize(sizeHint().expandedTo(QSize(420, 0)));
}

void Tfrm_Main::btn_BrowseClick() {
  const auto chosen = platform::Dialogs().SelectFolder({platform::Gbk("请选择Data路径"), "", platform::ToGbk(edt_Path->text())});
  // An empty answer means the dialog was cancelled; the typed text stays.
  if (!chosen) return;
  // A folder on a drive reads as typed ("D:\\Tovu2014"), so that the update treats it
  // the same way, renaming the folder at the root of a drive; any other folder reads
  // as the Linux path it is.
  const std::string onDrive = platform::LinuxPathToDriveWin(platform::WinPathToLinux(*chosen));
  // A folder on a drive has the colon at index 1, as in "D:\Tovu2014". The size test keeps that
  // index inside the string.
  const bool drive = onDrive.size() > 1 && onDrive[1] == ':';
  edt_Path->setText(platform::ToQString(drive ? onDrive : platform::ShownPath(*chosen)));
}

void Tfrm_Main::btn_OkClick() {
  // The status repaints between files; the buttons wait until the update is over.
  btn_Ok->setEnabled(false);
  btn_Browse->setEnabled(false);
  btn_Cancel->setEnabled(false);
  // Run holds up the event loop until the update is over; the second callback lets Qt handle
  // waiting events in between. A click among them would start another run inside this one if the
  // buttons were still enabled.
  UpdateProcedure procedure(files_, {[this](const std::string& text) { StatusBar1->showMessage(platform::ToQString(text)); },
                                     [] { QCoreApplication::processEvents(); },
                                     {}});
  const UpdateProcedure::Result result = procedure.Run(platform::ToGbk(edt_Path->text()));
  btn_Ok->setEnabled(true);
  btn_Browse->setEnabled(true);
  btn_Cancel->setEnabled(true);
  if (result == UpdateProcedure::Result::Completed) close();
}

void Tfrm_Main::btn_CancelClick() { close(); }

// The locals are destroyed in reverse order: the window first, then the dialog service, and the
// application last, since Qt widgets need a living application object.
int RunSeltor(int argc, char** argv, const std::vector<CarriedFile>& files) {
  platform::SuiteApplication application(argc, argv);
  platform::QtDialogService dialogs;
  platform::ScopedDialogService use(dialogs);
  dialogs.SetApplicationTitle("Seltor");
  // Drive letters typed in the window stand for the folders of the installation's drive settings.
  const std::string exeDir =
      platform::ExtractFilePath(platform::LinuxPathToWin(platform::InstanceLock::ExecutablePath()));
  try {
    platform::ApplyDriveSettings(exeDir);
  } catch (const std::exception& error) {
    dialogs.ReportError(error.what());
    // No window exists yet, so the event loop is not entered and 1 stands in for its exit status.
    return 1;
  }
  Tfrm_Main window(files);
  platform::SuiteApplication::EndWhenClosed(window);
  window.show();
  platform::CentreInAvailableArea(&window);
  return QApplication::exec();
}

}  // namespace updater
