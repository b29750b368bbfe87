#pragma once
// Tsbdata: the submission ("套表数据上报") of the unit and sets chosen in Tlist2.
// It first builds the submission tables in TEMP, turning its mark per set; then it
// asks for the floppy and, on "&Y.确定", writes the tables and the manifest to "A:"
// with the progress; "&N.取消上报" stops the copy, and the medium keeps no manifest.
// Tsbdata1 is the batch variant, which copies to the chosen folder at once.

#include <memory>

#include "stats/SubmissionBuilder.h"
#include "stats/forms/ExchangeJobForm.h"

namespace stats {

class ExchangeSelectForm;
class TmainData;
class Tlist7;

class Tsbdata : public ExchangeJobForm {
 public:
  Tsbdata(TmainData& main, ExchangeSelectForm& list, QWidget* parent = nullptr);
  ~Tsbdata() override;

  QLabel* fcLabel2 = nullptr;      // the turning mark
  QPushButton* OkButton = nullptr;  // &Y.确定

  void OkClick();

 protected:
  Tsbdata(TmainData& main, ExchangeSelectForm& list, const char* objectName, const char* caption, bool batch,
          QWidget* parent);
  void showEvent(QShowEvent* event) override;
  void Run() override;
  void CloseTables() override;
  // Copies the built tables and the manifest onto the medium and says how it went.
  void WriteMedium(const ExchangeNames& medium);

  TmainData& main_;
  ExchangeSelectForm& list_;
  std::unique_ptr<SubmissionBuilder> builder_;

 private:
  void TurnMark();
  bool batch_;
  int mark_ = 1;
};

class Tsbdata1 : public Tsbdata {
 public:
  Tsbdata1(TmainData& main, Tlist7& list, QWidget* parent = nullptr);

 protected:
  void Run() override;

 private:
  Tlist7& folderList_;
};

}  // namespace stats
