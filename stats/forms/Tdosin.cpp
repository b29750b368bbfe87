/*
 * Keeps the folder given to ImportFrom and blocks in exec until Run has imported into data and zb
 * and accepted the form.
 */
#include "stats/forms/Tdosin.h"

#include <QPushButton>

#include "stats/DosImport.h"
#include "stats/TmainData.h"

namespace stats {

Tdosin::Tdosin(TmainData& main, QWidget* parent)
    : ExchangeJobForm("Tdosin", "DOS版数据导入", "请稍侯,系统正在导入DOS版数据!", "", parent), main_(main) {
  CancelButton->hide();
}

void Tdosin::ImportFrom(const std::string& installationFolder) {
  folder = installationFolder;
  exec();
}

void Tdosin::Run() {
  DosImport(main_.data, main_.zb, *this).Run(folder, main_.setNo());
  accept();
}

}  // namespace stats
