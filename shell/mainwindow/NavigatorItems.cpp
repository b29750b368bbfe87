/*
 * Builds the navigator's fixed tables and decides from a user's rights whether a label stays
 * active. Each table is a function-local static, filled on the first call and then handed out by
 * reference, so later calls return the same rows. A panel's tag from 1 to 8 selects the label rows
 * with that page number, and a label row leads to a main-window action through its name. The group
 * rights enter only as member pointers, which are read when a user's security object is passed in,
 * so the tables themselves hold nothing about the user.
 */
#include "shell/mainwindow/NavigatorItems.h"

#include "shell/security/Ut_sec_security.h"
#include "shell/security/Ut_sec_usergroupmenuright.h"

namespace shell {

namespace {

using R = CUserGroupMenuRight;

// Makes the row of a visible label. Both flags are fixed to false here, so a row that opens the
// pop-up menu cannot come from this helper and has to be written out in full.
NavigatorLabel Label(int page, const char* name, int tag, const char* caption, const char* action,
                     MenuRightFlag right, const char* hint = nullptr) {
  // The values are matched to the fields of NavigatorLabel by position. The two false values stand
  // for hidden and popup with the hint between them, so a field added or moved in the struct must
  // be followed here, in Hidden and in the written-out row.
  return {page, name, tag, caption, action, right, false, hint, false};
}

NavigatorLabel Hidden(int page, const char* name, int tag, const char* caption, const char* action,
                      MenuRightFlag right) {
  return {page, name, tag, caption, action, right, true, nullptr, false};
}

}  // namespace

const std::vector<NavigatorPanel>& NavigatorPanels() {
  // The order of the rows is the order on the screen, while the tag names the page. The two
  // differ: Panel7 stands seventh but shows page 2, so a page must be found by its tag and not by
  // its index in this vector.
  static const std::vector<NavigatorPanel> panels = {
      {"Panel6", "系 统 构 建", 1}, {"Panel8", "信 息 维 护", 3},  {"Panel9", "信 息 查 询", 4},
      {"Panel10", "信 息 统 计", 5}, {"Panel13", "信 息 输 出", 6}, {"Panel11", "信 息 交 换", 7},
      {"Panel7", "权 限 管 理", 2},  {"Panel12", "辅 助 功 能", 8}, {"Panel14", "退 出 系 统", 9},
  };
  return panels;
}

const std::vector<NavigatorLabel>& NavigatorLabels() {
  // Tags are not positions either: on page 4 the label with tag 2 comes first and the one with tag
  // 1 third, so sorting by tag would rearrange the page. Page 3 has no tag 6. Some hidden rows
  // have a right but no action, and some rows with an action have no right, so each of the two
  // pointers needs its own null check.
  static const std::vector<NavigatorLabel> labels = {
      Label(1, "fcLabel7", 1, "信息体系结构维护", "act_SYS_Explore_DataDict", &R::bExploreDataDict),
      Label(1, "fcLabel8", 2, "信息库构建", "act_SYS_CreateTable", &R::bCreateTable),
      Label(1, "fcLabel10", 4, "代码维护", "act_SYS_MaintainCode", &R::bDetail_DZList),
      Hidden(1, "fcLabel9", 3, "虚拟库构建", nullptr, &R::bCreateVTable),
      Label(2, "fcLabel11", 1, "密码维护", "act_SYS_MaintainPWD", &R::bMaintainPWD),
      Label(2, "fcLabel12", 2, "用户授权", "act_SYS_MaintainUSR", &R::bMaintainUSR),
      Hidden(2, "fcLabel44", 3, "日志管理", "act_SEC_LogManage", &R::bLogMng),
      Label(3, "fclbl_MTN_BySet", 1, "按信息集维护", "act_MNT_BySets", &R::bMTN_BySet),
      Label(3, "fclbl_MTN_BatchMaintain", 3, "批量维护", "act_MTN_BatchMaintain", &R::bBatchMaintain),
      Label(3, "fclbl_MTN_InfoProofread", 4, "信息校核", "act_MTN_InfoProofread", &R::bXXXH),
      Label(3, "lbl_MTN_CompactDB", 5, "数据整理", "act_MTN_DataClearUp", &R::bDataClearUp),
      Hidden(3, "fcLabel15", 2, "按虚拟集维护", nullptr, &R::bMTN_ByVSet),
      Hidden(3, "fclbl_MTN_SetFieldData", 7, "字段交换", "act_MTN_SetFieldData", &R::bSetFieldData),
      Label(4, "fcLabel17", 2, "自选条件查询", "act_QUR_ManualCondiction", &R::bManualCondtion),
      Label(4, "fcLabel18", 3, "固定条件查询", "act_QUR_FixCondiction", &R::bFixCondiction),
      Label(4, "fcLabel16", 1, "输出格式维护", "act_QUR_OutFormat", &R::bOutFormat),
      Label(4, "fcLabel50", 4, "调整剪切库", "act_QUR_CutMaintain", &R::bCutMaintain),
      Label(5, "fcLabel22", 1, "生成统计表", "act_STT_CreateYearEndStcRpt", &R::bCreateYearEndStcRpt),
      Label(5, "fcLabel25", 2, "调统计汇总系统WinZUR", "act_STT_ExecZUR", nullptr),
      Label(5, "fcLabel27", 4, "简要数据统计", "act_STT_SimpleStt", &R::bSimpleStat),
      Hidden(5, "fcLabel26", 3, "按剪切统计", "act_STT_SumByCut", &R::bSumByCut),
      Label(6, "fcLabel29", 1, "自选项目输出", "act_OUT_ManualOut", &R::bManualOut),
      Label(6, "fcLabel30", 2, "固定表格输出", "act_OUT_FixSheetOut", &R::bFixSheetOut),
      Label(6, "fcLabel48", 3, "已存表格输出", "act_OUT_FixExcel_History", nullptr),
      Label(6, "fcLabel49", 4, "人员排序", "act_OUT_SortMen", &R::bSortMen),
      Hidden(6, "fcLabel45", 5, "任免审批表编辑器", "act_OUT_EditRMB", nullptr),
      Hidden(6, "fcLabel13", 6, "领导干部调配表编辑器", "act_OUT_EditTPB", nullptr),
      Label(7, "fcLabel19", 2, "信息报送", "act_EGC_SpeedSend", &R::bSpeedSend),
      Label(7, "fcLabel21", 3, "信息接收", "act_EGC_SpeedIncept", &R::bSpeedIncept),
      Label(7, "fcLabel36", 6, "信息转库", "act_EGC_InfoExport", &R::bInfoExport),
      Label(7, "fcLabel31", 7, "格式维护", "act_EGC_StyleMaintain", &R::bStyleMaintain),
      Label(7, "fcLabel35", 4, "接收Dos版信息", "act_EGC_Incept_OldInfo", &R::bIncept_OldInfo,
            "接收Dos版上报的数据"),
      Label(7, "fcLabel42", 1, "本地Dos版信息导入", "act_ASS_DataPump", &R::bDataPump, "导入Dos版子系统信息和代码库"),
      Hidden(7, "fcLabel32", 5, "信息转换", "act_EGC_InfoConversion", &R::bInfoConversion),
      Label(8, "fcLabel38", 1, "信息子系统", "act_ASS_DetailSysName", &R::bSubSys),
      Label(8, "fcLabel41", 2, "信息清除", "act_ASS_InfoPurge", &R::bInfoPurge),
      Label(8, "fcLabel46", 3, "信息备份", "act_ASS_InfoBackup", &R::bInfoBackup),
      Label(8, "fcLabel47", 4, "信息恢复", "act_ASS_Restore", &R::bResume),
      {8, "fcLabel14", 5, "导入导出", nullptr, nullptr, false, nullptr, true},
      Label(8, "fcLabel39", 6, "系统环境", "act_ASS_SysEnvironment", &R::bSysEnvironment),
  };
  return labels;
}

const std::vector<const char*>& NavigatorPopupActions() {
  static const std::vector<const char*> actions = {"act_ASS_SubmnuFixQuery", "act_ASS_SubmnuFixSheetOut",
                                                   "act_ASS_SubmnuProofreadExpression",
                                                   "act_ASS_SubmnuQueryOutFormat", "act_ASS_SubmnuTJlist"};
  return actions;
}

bool NavigatorLabelEnabled(const NavigatorLabel& label, const CSecurity& security) {
  // SA is tested first, so the super user needs no menu-right record, and a label without a right
  // passes for everybody.
  if (IsLoginSA(security) || label.right == nullptr) return true;
  // A user without a menu-right record loses each label that names a right. The null test must
  // stay on the left, because the flag is read through that pointer.
  return security.MenuRight != nullptr && (*security.MenuRight).*label.right;
}

}  // namespace shell
