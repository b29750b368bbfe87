/*
 * Fetches the describing files of a submission from the medium into local copies and tells which
 * format was found. The engine's manifest is tried first; the DOS files are tried only when it
 * cannot be copied. Each copied manifest is checked by ReceivedManifestSound before a mode is
 * returned. When a Take function gives nothing or false, the operator has already been warned, so
 * callers need no message of their own.
 */
#include "stats/ReceiveMedium.h"

#include "platform/dialogs/DialogService.h"
#include "platform/files/ShownPath.h"
#include "platform/files/WholeFile.h"
#include "platform/files/WinPath.h"
#include "platform/text/Gbk.h"
#include "stats/SubmissionManifest.h"
#include "stats/TmainData.h"

namespace stats {

// The local copy is read, but the message names the file on the medium, the one the operator can
// look at. An unreadable copy gets the same message as one with the wrong contents.
bool ReceivedManifestSound(const std::string& mediumFile, const std::string& localCopy) {
  static const std::string kNotManifest1 = platform::Gbk("\r\n  上报盘文件“");
  static const std::string kNotManifest2 = platform::Gbk("”不是上报盘的说明文件，请检查软盘!  \r\n");
  std::string bytes;
  if (platform::ReadWholeFile(localCopy, bytes) && SubmissionManifest::IsManifestText(bytes)) return true;
  ExchangeWarning(kNotManifest1 + platform::ShownPath(mediumFile) + kNotManifest2);
  return false;
}

std::optional<std::string> ChooseReceiveSource() {
  // A volume label of "1" in drive A selects it without asking; otherwise the folder dialog's
  // answer is passed on as it is.
  if (TmainData::VolumeID('a') == "1") return std::string("A:");
  platform::FolderRequest request;
  request.initial = "c:\\";
  return platform::Dialogs().SelectFolder(request);
}

std::optional<ReportSetReceiver::Mode> TakeReportSetMedium(const ExchangeNames& names) {
  static const std::string kNoManifest1 = platform::Gbk("\r\n  读取数据文件“SBTB");
  static const std::string kNoManifest2 = platform::Gbk(".DAT(DOS版为sbdw");
  static const std::string kNoManifest3 = platform::Gbk(".txt)”错误，请检查软盘!  \r\n");
  static const std::string kNoSets1 = platform::Gbk("\r\n  读取数据文件“TB");
  static const std::string kNoSets2 = platform::Gbk(".DBF)”错误，请检查软盘!  \r\n");
  if (TmainData::mycp(names.MediumManifest(), names.ReceivedManifest())) {
    // A copied manifest that fails the check ends the attempt; the DOS files are not tried after
    // it.
    if (!ReceivedManifestSound(names.MediumManifest(), names.ReceivedManifest())) return std::nullopt;
    return ReportSetReceiver::Mode::Engine;
  }
  if (!TmainData::mycp(names.MediumDosUnit(), names.LocalDosUnit())) {
    ExchangeWarning(kNoManifest1 + names.n() + kNoManifest2 + names.n() + kNoManifest3);
    return std::nullopt;
  }
  if (!ReceivedManifestSound(names.MediumDosUnit(), names.LocalDosUnit())) return std::nullopt;
  // The installed sets are copied only when the medium's cannot be, and both go to the same local
  // file, so later steps need not know the source.
  if (!TmainData::mycp(names.MediumDosSets(), names.LocalDosSets()) &&
      !TmainData::mycp(names.InstalledDosSets(), names.LocalDosSets())) {
    ExchangeWarning(kNoSets1 + names.m() + kNoSets2);
    return std::nullopt;
  }
  return ReportSetReceiver::Mode::Dos;
}

// There is no DOS fallback here: a batch needs the engine's manifest.
bool TakeBatchManifest(const ExchangeNames& names) {
  static const std::string kNoManifest1 = platform::Gbk("\r\n  读取数据文件“");
  static const std::string kNoManifest2 = platform::Gbk(".DAT “错误，请检查接收目录!  \r\n");
  if (TmainData::mycp(names.MediumManifest(), names.ReceivedManifest()))
    return ReceivedManifestSound(names.MediumManifest(), names.ReceivedManifest());
  ExchangeWarning(kNoManifest1 + platform::ShownPath(platform::JoinWinPath(names.medium(), "SBTB" + names.n())) +
                  kNoManifest2);
  return false;
}

std::optional<ReportSetReceiver::Mode> TakeSubTableMedium(const ExchangeNames& names, const std::string& setNo) {
  static const std::string kNothing1 = platform::Gbk("\r\n  读取子表文件“SBTB.DAT(DOS版为");
  static const std::string kNothing2 = platform::Gbk("\\zb.dbf)”错误，请检查软盘!  \r\n");
  if (TmainData::mycp(names.MediumManifest(), names.ReceivedManifest())) {
    if (!ReceivedManifestSound(names.MediumManifest(), names.ReceivedManifest())) return std::nullopt;
    return ReportSetReceiver::Mode::Engine;
  }
  // A set number that cannot be converted skips the DOS files and ends in the common warning
  // below.
  const std::optional<int> set = ExchangeSetNumber(setNo);
  // The copies run left to right and stop at the first failure, so the unit file is checked only
  // once zb.dbf has been copied too.
  if (set && TmainData::mycp(names.MediumDosUnit(), names.LocalDosUnit()) &&
      TmainData::mycp(names.MediumDosFile(*set, "zb.dbf"), names.LocalDosZb())) {
    if (!ReceivedManifestSound(names.MediumDosUnit(), names.LocalDosUnit())) return std::nullopt;
    return ReportSetReceiver::Mode::Dos;
  }
  ExchangeWarning(kNothing1 + setNo + kNothing2);
  return std::nullopt;
}

}  // namespace stats
