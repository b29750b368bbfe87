/*
 * Holds the main menu as one table of rows and decides which actions a user may run. Three small
 * builders fill in the columns that a kind of row doesn't use, and the table is built once, on
 * first use. FindMainMenuRow picks a row by its action name, and MainActionEnabled then weighs
 * that row's right against the logged-in user's security data. Rows point at members of
 * CUserGroupMenuRight instead of holding values, so the table is the same for every user and the
 * rights are read at the moment of asking.
 */
#include "shell/mainwindow/MainMenuActions.h"

#include "shell/security/Ut_sec_security.h"
#include "shell/security/Ut_sec_usergroupmenuright.h"

namespace shell {

namespace {

using R = CUserGroupMenuRight;
using K = MainActionKind;
constexpr MainActionRight kAlways = MainActionRight::Always;
constexpr MainActionRight kFlag = MainActionRight::Flag;

// Builds a row that opens a module page, identified by module number and code. A null right makes
// the row Always, as for act_STT_ExecZUR; any other makes it Flag. Deriving the kind from the
// pointer keeps a rule that MainActionEnabled depends on: a Flag row has a member to read.
MainMenuRow Module(const char* top, const char* name, const char* caption, const char* item, bool hidden,
                   int module, const char* code, MenuRightFlag right) {
  return {top, nullptr, name, caption, item, hidden, K::Module, module, code, right ? kFlag : kAlways, right};
}

// Builds a row for a dialog, with no module or code and never hidden. A non-null sub places it in
// a submenu of top; a null one puts it directly in the menu.
MainMenuRow Dialog(const char* top, const char* sub, const char* name, const char* caption, const char* item,
                   MenuRightFlag right) {
  return {top, sub, name, caption, item, false, K::Dialog, 0, nullptr, right ? kFlag : kAlways, right};
}

// Builds a row for an action the window handles by its kind alone. It carries no right, so it is
// enabled for everyone.
MainMenuRow Own(const char* top, const char* name, const char* caption, K kind) {
  return {top, nullptr, name, caption, nullptr, false, kind, 0, nullptr, kAlways, nullptr};
}

// The captions are string literals, which live as long as the program, so the rows may keep the
// pointers after these locals are gone.
std::vector<MainMenuRow> BuildRows() {
  const char* build = "系统构建";
  const char* maintain = "信息维护";
  const char* query = "信息查询";
  const char* stat = "信息统计";
  const char* output = "信息输出";
  const char* exchange = "信息交换";
  const char* rights = "权限管理";
  const char* assist = "辅助功能";
  const char* help = "联机帮助";
  const char* transfer = "导入导出";
  // Two rows are written out in full because no builder fits them: act_STT_SumByCut has a right
  // but the kind Nothing, and act_SYS_MaintainUSR is the one SuperUser row. Rows whose top is null
  // belong to no top menu and can be reached by name. The codes do not follow row order (10402
  // stands before 10401), so position must not be used to derive them.
  std::vector<MainMenuRow> rows = {
      Module(build, "act_SYS_Explore_DataDict", "信息体系结构维护", nullptr, false, 101, "10101", &R::bExploreDataDict),
      Module(build, "act_SYS_CreateTable", "信息库构建", nullptr, false, 101, "10102", &R::bCreateTable),
      Module(build, "act_SYS_MaintainCode", "代码维护", nullptr, false, 101, "10103", &R::bDetail_DZList),
      Own(build, "act_SystemExit", "退出系统", K::Exit),
      Module(maintain, "act_MNT_BySets", "按信息集维护", nullptr, false, 102, "10201", &R::bMTN_BySet),
      Module(maintain, "act_MTN_BatchMaintain", "批量维护", nullptr, false, 102, "10202", &R::bBatchMaintain),
      Module(maintain, "act_MTN_InfoProofread", "信息校核", nullptr, false, 102, "10203", &R::bXXXH),
      Module(maintain, "act_MTN_DataClearUp", "数据整理", nullptr, false, 102, "10204", &R::bDataClearUp),
      Module(maintain, "act_MTN_SetFieldData", "字段交换", nullptr, true, 102, "10205", &R::bSetFieldData),
      Module(query, "act_QUR_ManualCondiction", "自选条件查询", nullptr, false, 103, "10301", &R::bManualCondtion),
      Module(query, "act_QUR_FixCondiction", "固定条件查询", nullptr, false, 103, "10302", &R::bFixCondiction),
      Module(query, "act_QUR_OutFormat", "输出格式维护", nullptr, false, 103, "10303", &R::bOutFormat),
      Module(query, "act_QUR_CutMaintain", "调整剪切库", nullptr, false, 103, "10304", &R::bCutMaintain),
      Module(stat, "act_STT_CreateYearEndStcRpt", "生成年终统计表", "生成统计表", false, 104, "10402",
             &R::bCreateYearEndStcRpt),
      Module(stat, "act_STT_ExecZUR", "调统计汇总系统WinZUR", nullptr, false, 104, "10401", nullptr),
      {stat, nullptr, "act_STT_SumByCut", "按剪切汇总", "按剪切统计", true, K::Nothing, 0, nullptr, kFlag,
       &R::bSumByCut},
      Module(stat, "act_STT_SimpleStt", "简单统计", "简要数据统计", false, 104, "10403", &R::bSimpleStat),
      Module(output, "act_OUT_ManualOut", "自选项目输出", nullptr, false, 105, "10501", &R::bManualOut),
      Module(output, "act_OUT_FixSheetOut", "固定表格输出", nullptr, false, 105, "10502", &R::bFixSheetOut),
      Module(output, "act_OUT_FixExcel_History", "表格编辑输出", "已存表格输出", false, 105, "10503",
             &R::bFixExcel_History),
      Module(output, "act_OUT_SortMen", "人员排序", nullptr, false, 105, "10504", &R::bSortMen),
      Module(output, "act_OUT_EditRMB", "任免审批表编辑器", nullptr, true, 105, "10505", nullptr),
      Module(output, "act_OUT_EditTPB", "干部调配表编辑器", "领导干部调配表编辑器", true, 105, "10506", nullptr),
      Module(exchange, "act_EGC_SpeedSend", "信息报送", nullptr, false, 106, "10601", &R::bInfoSend),
      Module(exchange, "act_EGC_SpeedIncept", "信息接收", nullptr, false, 106, "10602", &R::bInfoIncept),
      Module(exchange, "act_EGC_InfoConversion", "信息转换", nullptr, true, 106, "10604", &R::bInfoConversion),
      Module(exchange, "act_EGC_InfoExport", "信息转出", "信息转库", false, 106, "10605", &R::bInfoExport),
      Module(exchange, "act_EGC_StyleMaintain", "格式维护", nullptr, false, 106, "10607", &R::bStyleMaintain),
      Module(exchange, "act_EGC_Incept_OldInfo", "接收旧数据", "接收Dos版信息", false, 106, "10603",
             &R::bIncept_OldInfo),
      Module(exchange, "act_ASS_DataPump", "数据导入", "本地Dos版信息导入", false, 106, "10606", &R::bDataPump1),
      Module(exchange, "act_Qarlo_Rs2Tovu", "从人事库导入", nullptr, false, 109, "10901", nullptr),
      Module(rights, "act_SYS_MaintainPWD", "密码维护", nullptr, false, 107, "10701", &R::bMaintainPWD),
      {rights, nullptr, "act_SYS_MaintainUSR", "用户授权", nullptr, false, K::Module, 107, "10702",
       MainActionRight::SuperUser, nullptr},
      Module(rights, "act_SEC_LogManage", "日志管理", nullptr, true, 107, "10703", &R::bLogMng),
      Dialog(assist, nullptr, "act_ASS_DetailSysName", "信息子系统 ", nullptr, &R::bSubSys),
      Dialog(assist, nullptr, "act_ASS_InfoPurge", "信息清除", nullptr, &R::bInfoPurge),
      Dialog(assist, nullptr, "act_ASS_InfoBackup", "数据备份", "信息备份", &R::bInfoBackup),
      Dialog(assist, nullptr, "act_ASS_Restore", "数据恢复", "信息恢复", &R::bResume),
      Dialog(assist, transfer, "act_ASS_SubmnuFixQuery", "固定条件查询", nullptr, nullptr),
      Dialog(assist, transfer, "act_ASS_SubmnuFixSheetOut", "固定表格输出", nullptr, nullptr),
      Dialog(assist, transfer, "act_ASS_SubmnuProofreadExpression", "校核表达式", nullptr, nullptr),
      Dialog(assist, transfer, "act_ASS_SubmnuQueryOutFormat", "查询输出格式", nullptr, nullptr),
      Dialog(assist, transfer, "act_ASS_SubmnuTJlist", "简要数据统计模板", nullptr, nullptr),
      Dialog(assist, nullptr, "act_ASS_SysEnvironment", "系统环境", nullptr, &R::bSysEnvironment),
      Own(assist, "N29", "照片整理", K::PhotoTidy),
      Own(help, "act_About", "关于...", K::About),
      Own(help, "act_HLP_Help", "联机帮助", K::Help),
      Module(nullptr, "act_Qarlo_Tovu2Rs", "导出到人事库", nullptr, false, 109, "10902", nullptr),
      Module(nullptr, "act_ExecRs", "调人事管理系统", nullptr, false, 109, "10903", nullptr),
  };
  return rows;
}

}  // namespace

// These captions repeat the literals in BuildRows. A change to one has to be made in both places,
// and a row should be matched to its menu by text, since equal literals need not share an address.
const std::vector<const char*>& MainTopMenus() {
  static const std::vector<const char*> menus = {"系统构建", "信息维护", "信息查询", "信息统计", "信息输出",
                                                 "信息交换", "权限管理", "辅助功能", "联机帮助"};
  return menus;
}

// Built on the first call and constant afterwards, so references and row pointers taken from it
// stay valid until the program ends.
const std::vector<MainMenuRow>& MainMenuRows() {
  static const std::vector<MainMenuRow> rows = BuildRows();
  return rows;
}

// Compares the whole name exactly and returns null when no row has it, which callers must check.
// The pointer refers into the shared table and is not to be freed.
const MainMenuRow* FindMainMenuRow(std::string_view name) {
  for (const MainMenuRow& row : MainMenuRows()) {
    if (name == row.name) return &row;
  }
  return nullptr;
}

bool IsLoginSA(const CSecurity& security) { return security.LoginName == "SA"; }

// Says only whether the user has the right; a hidden row can still come out enabled.
bool MainActionEnabled(const MainMenuRow& row, const CSecurity& security) {
  // Has to come before the switch: the SuperUser case answers false, so this line is the sole way
  // such a row is enabled. It also lets SA through when no menu rights are loaded.
  if (IsLoginSA(security)) return true;
  switch (row.rightKind) {
    case MainActionRight::Always:
      return true;
    case MainActionRight::SuperUser:
      return false;
    case MainActionRight::Flag:
      // Without loaded rights the answer is no, and the null test must stay first because the
      // right side dereferences the pointer. The row's member pointer then selects the flag: for
      // code 10101 this reads bExploreDataDict of the user's rights.
      return security.MenuRight != nullptr && (*security.MenuRight).*row.right;
  }
  return true;
}

}  // namespace shell
