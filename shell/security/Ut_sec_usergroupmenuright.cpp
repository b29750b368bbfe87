/*
 * Turns the menu-right text stored for a user group into the flags of the rights object. LoadGroup
 * keeps the group name, ReadMenuRunRight fetches that group's text with one query, and
 * ApplyMenuRunRight splits it into lines and sets the flag behind each key it knows. Key and flag
 * are linked by the table in KeyedFlags, which is rebuilt at each call, while the GBK form of the
 * keys is shared by all objects.
 */
#include "shell/security/Ut_sec_usergroupmenuright.h"

#include <memory>

#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_gvar.h"
#include "shell/Ut_string.h"

namespace shell {

// The pairs hold addresses, not copies: writing through the second member changes this object's
// flag. They hold as long as the object lives and its sub-right records are not replaced.
std::vector<std::pair<const std::string*, bool*>> CUserGroupMenuRight::KeyedFlags() {
  struct Entry {
    const char* key;
    bool* flag;
  };
  // Not static, since the flag addresses differ from object to object. Each key is matched as a
  // whole, so a sub-right can be set while its main right is not.
  const Entry entries[] = {
      {"信息体系维护", &bExploreDataDict},
      {"信息体系维护_新增信息群、集、项", &pExploreDataDict->AddItem},
      {"信息体系维护_修改信息群、集、项", &pExploreDataDict->ModifyItem},
      {"信息体系维护_删除信息群、集、项", &pExploreDataDict->DeleteItem},
      {"信息库构建", &bCreateTable},
      {"信息库构建_增加", &pCreateTable->Add},
      {"信息库构建_修改", &pCreateTable->Modify},
      {"信息库构建_删除", &pCreateTable->Delete},
      {"信息库构建_设置", &pCreateTable->Setup},
      {"信息库构建_字段排序", &pCreateTable->SortFields},
      {"虚拟库构建", &bCreateVTable},
      {"虚拟库构建_增加", &pCreateVTable->Add},
      {"虚拟库构建_修改", &pCreateVTable->Modify},
      {"虚拟库构建_删除", &pCreateVTable->Delete},
      {"代码库维护", &bDetail_DZList},
      {"代码库维护_新建", &pDetail_DZList->New},
      {"代码库维护_修改", &pDetail_DZList->Modify},
      {"代码库维护_删除", &pDetail_DZList->Delete},
      {"代码库维护_代码录入", &pDetail_DZList->EnterCodes},
      {"代码库维护_字段维护", &pDetail_DZList->MaintainFields},
      {"密码维护", &bMaintainPWD},
      {"用户授权", &bMaintainUSR},
      {"日志管理", &bLogMng},
      {"按信息集维护", &bMTN_BySet},
      {"按信息集维护_录入", &pMTN_BySet->Enter},
      {"按信息集维护_修改", &pMTN_BySet->Modify},
      {"按信息集维护_删除", &pMTN_BySet->Delete},
      {"按信息集维护_全部录改", &pMTN_BySet->EditAll},
      {"按信息集维护_全屏录改", &pMTN_BySet->EditFullScreen},
      {"按信息集维护_设置默认值", &pMTN_BySet->SetDefaults},
      {"按虚拟集维护", &bMTN_ByVSet},
      {"按虚拟集维护_修改", &pMTN_ByVSet->Modify},
      {"按虚拟集维护_全部录改", &pMTN_ByVSet->EditAll},
      {"批量维护", &bBatchMaintain},
      {"人员排序", &bSortMen},
      {"信息校核", &bXXXH},
      {"剪切库维护", &bCutMaintain},
      {"数据整理", &bDataClearUp},
      {"输出格式维护", &bOutFormat},
      {"输出格式维护_新增格式", &pOutFormat->AddFormat},
      {"输出格式维护_删除格式", &pOutFormat->DeleteFormat},
      {"输出格式维护_修改格式", &pOutFormat->ModifyFormat},
      {"固定条件查询", &bFixCondiction},
      {"固定条件查询_新增条件", &pFixCondiction->AddCondition},
      {"固定条件查询_删除条件", &pFixCondiction->DeleteCondition},
      {"固定条件查询_修改条件", &pFixCondiction->ModifyCondition},
      {"自选条件查询", &bManualCondtion},
      {"简单统计", &bSimpleStat},
      {"简单统计_统计", &pSimpleStat->Stat},
      {"简单统计_新增模板", &pSimpleStat->AddTemplate},
      {"简单统计_编辑模板", &pSimpleStat->EditTemplate},
      {"简单统计_删除模板", &pSimpleStat->DeleteTemplate},
      {"生成年终统计表", &bCreateYearEndStcRpt},
      {"按剪切汇总", &bSumByCut},
      {"固定表格输出", &bFixSheetOut},
      {"固定表格输出_新增模板", &pFixSheetOut->AddTemplate},
      {"固定表格输出_编辑模板", &pFixSheetOut->EditTemplate},
      {"固定表格输出_删除模板", &pFixSheetOut->DeleteTemplate},
      {"固定表格输出_输出", &pFixSheetOut->Output},
      {"自选项目输出", &bManualOut},
      {"表格输出历史", &bFixExcel_History},
      {"格式维护", &bStyleMaintain},
      {"信息报送", &bInfoSend},
      {"信息接收", &bInfoIncept},
      {"信息转换", &bInfoConversion},
      {"快速报送", &bSpeedSend},
      {"快速接收", &bSpeedIncept},
      {"信息转出", &bInfoExport},
      {"数据倒入", &bDataPump1},
      {"接收旧数据", &bIncept_OldInfo},
      {"制作Qarlo版上报盘", &bMakeQarloDisk},
      {"信息子系统", &bSubSys},
      {"信息子系统_新建子系统", &pSubSys->NewSubSys},
      {"信息子系统_修改子系统名称", &pSubSys->RenameSubSys},
      {"信息子系统_删除子系统", &pSubSys->DeleteSubSys},
      {"信息清除", &bInfoPurge},
      {"信息备份", &bInfoBackup},
      {"信息恢复", &bResume},
      {"系统环境", &bSysEnvironment},
      {"代码库导入", &bDataPump_SysDB},
      {"信息库导入", &bDataPump},
      {"字段赋值", &bSetFieldData},
  };
  // The keys are the same for every object: converted to GBK once.
  static const std::vector<std::string> keys = [&entries] {
    // Runs only at the first call. Later calls pair keys[i] with entries[i] by position, so the
    // table has to list the same keys in the same order each time.
    std::vector<std::string> gbk;
    for (const Entry& entry : entries) gbk.push_back(platform::Gbk(entry.key));
    return gbk;
  }();
  std::vector<std::pair<const std::string*, bool*>> flags;
  for (size_t i = 0; i < std::size(entries); ++i) flags.emplace_back(&keys[i], entries[i].flag);
  return flags;
}

void CUserGroupMenuRight::LoadGroup(const std::string& groupName) {
  // Stored first because ReadMenuRunRight takes the name from the field.
  GroupName = groupName;
  ReadMenuRunRight();
}

void CUserGroupMenuRight::ReadMenuRunRight() {
  // The group name is a bound parameter: a name with quotes or "--" finds its own row.
  platform::access::TADOQuery query;
  query.SetConnection(gSysConnection);
  query.SQL().Add("Select Group_name,Group_MenuRunRight from Tovu_UserGroup Where Group_name = :GroupName");
  query.Parameters().ParamByName("GroupName").SetAsString(GroupName);
  query.Open();
  // No row gives an empty text, for which ApplyMenuRunRight does nothing. The value is copied into
  // a string so that it outlives the Close below.
  const std::string text = query.IsEmpty() ? std::string() : query.FieldByName("Group_MenuRunRight")->AsString();
  query.Close();
  ApplyMenuRunRight(text);
}

void CUserGroupMenuRight::ApplyMenuRunRight(std::string_view text) {
  const auto flags = KeyedFlags();
  size_t start = 0;
  while (start < text.size()) {
    // Searching for single bytes works in GBK text: a second byte is 0x40 or above, so CR, LF and
    // "=" cannot be the tail of a Chinese character.
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    // A CR LF pair counts as one break. For "a=TRUE\r\nb=x" end is 6 and start becomes 8; after
    // the last line start passes the text size, which ends the loop.
    start = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view name = platform::TrimText(line.substr(0, equals));
    const bool flag = platform::GbkUpperAscii(platform::TrimText(line.substr(equals + 1))) == "TRUE";
    // Lines are applied in text order, so a key given twice ends with its last value.
    for (const auto& [key, target] : flags)
      if (*key == name) *target = flag;
  }
}

}  // namespace shell
