#pragma once
// The menu rights of a user group: 41 rights, each a flag and a record of its
// sub-rights, read from the group's menu-right text (lines "key=value") in
// Tovu_UserGroup of the system database. The main window, the navigator, the subsystem
// dialog and the modules read the flags; the modules are built against this header, so
// the order of the fields is kept.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shell {

// Sub-right records, flags in the order of their keys.
struct CExploreDataDict { bool AddItem = false, ModifyItem = false, DeleteItem = false; };
struct CCreateTable { bool Add = false, Modify = false, Delete = false, Setup = false, SortFields = false; };
struct CCreateVTable_ModiVTable { bool Flag = false; };
struct CCreateVTable {
  bool Add = false, Modify = false, Delete = false;
  std::unique_ptr<CCreateVTable_ModiVTable> ModiVTable = std::make_unique<CCreateVTable_ModiVTable>();
};
struct CDetail_DZList { bool New = false, Modify = false, Delete = false, EnterCodes = false, MaintainFields = false; };
struct CMaintainPWD {};
struct CMaintainUSR {};
struct CLogMng {};
struct CMTN_BySet {
  bool Enter = false, Modify = false, Delete = false, EditAll = false, EditFullScreen = false, SetDefaults = false;
  bool Reserved = false;  // no key sets it
};
struct CMTN_ByVSet { bool Modify = false, EditAll = false; };
struct CBatchMaintain {};
struct CSortMen {};
struct CXXXH {};
struct CCutMaintain {};
struct CDataClearUp {};
struct COutFormat { bool AddFormat = false, DeleteFormat = false, ModifyFormat = false; };
struct CFixCondiction { bool AddCondition = false, DeleteCondition = false, ModifyCondition = false; };
struct CManualCondtion {};
struct CSimpleStat { bool Stat = false, AddTemplate = false, EditTemplate = false, DeleteTemplate = false; };
struct CCreateYearEndStcRpt {};
struct CSumByCut {};
struct CFixSheetOut { bool AddTemplate = false, EditTemplate = false, DeleteTemplate = false, Output = false; };
struct CManualOut {};
struct CFixExcel_History {};
struct CStyleMaintain {};
struct CInfoSend {};
struct CInfoIncept {};
struct CInfoConversion {};
struct CSpeedSend {};
struct CSpeedIncept {};
struct CInfoExport {};
struct CDataPump1 {};
struct CIncept_OldInfo {};
struct CMakeQarloDisk {};
struct CSubSys { bool NewSubSys = false, RenameSubSys = false, DeleteSubSys = false; };
struct CInfoPurge {};
struct CInfoBackup {};
struct CResume {};
struct CSysEnvironment {};
struct CDataPump_SysDB {};
struct CDataPump {};
struct CSetFieldData {};

class CUserGroupMenuRight {
 public:
  CUserGroupMenuRight() = default;
  CUserGroupMenuRight(const CUserGroupMenuRight&) = delete;
  CUserGroupMenuRight& operator=(const CUserGroupMenuRight&) = delete;

  // Stores the name and reads the group's menu-right text over the present flags.
  void LoadGroup(const std::string& groupName);
  // Reads the text of the group named in GroupName from the system database
  // (gSysConnection); a missing row changes nothing.
  void ReadMenuRunRight();
  // Sets the flags from a menu-right text: per line, the key before the first "="
  // and the value after it, both trimmed; the value TRUE in any letter case sets the
  // flag, any other clears it. Unknown keys and lines without "=" change nothing.
  void ApplyMenuRunRight(std::string_view text);
  // Every keyed flag with its key (GBK), entries and their sub-rights in field order.
  std::vector<std::pair<const std::string*, bool*>> KeyedFlags();

  std::string GroupName;
  bool bExploreDataDict = false; std::unique_ptr<CExploreDataDict> pExploreDataDict = std::make_unique<CExploreDataDict>();
  bool bCreateTable = false; std::unique_ptr<CCreateTable> pCreateTable = std::make_unique<CCreateTable>();
  bool bCreateVTable = false; std::unique_ptr<CCreateVTable> pCreateVTable = std::make_unique<CCreateVTable>();
  bool bDetail_DZList = false; std::unique_ptr<CDetail_DZList> pDetail_DZList = std::make_unique<CDetail_DZList>();
  bool bMaintainPWD = false; std::unique_ptr<CMaintainPWD> pMaintainPWD = std::make_unique<CMaintainPWD>();
  bool bMaintainUSR = false; std::unique_ptr<CMaintainUSR> pMaintainUSR = std::make_unique<CMaintainUSR>();
  bool bLogMng = false; std::unique_ptr<CLogMng> pLogMng = std::make_unique<CLogMng>();
  bool bMTN_BySet = false; std::unique_ptr<CMTN_BySet> pMTN_BySet = std::make_unique<CMTN_BySet>();
  bool bMTN_ByVSet = false; std::unique_ptr<CMTN_ByVSet> pMTN_ByVSet = std::make_unique<CMTN_ByVSet>();
  bool bBatchMaintain = false; std::unique_ptr<CBatchMaintain> pBatchMaintain = std::make_unique<CBatchMaintain>();
  bool bSortMen = false; std::unique_ptr<CSortMen> pSortMen = std::make_unique<CSortMen>();
  bool bXXXH = false; std::unique_ptr<CXXXH> pXXXH = std::make_unique<CXXXH>();
  bool bCutMaintain = false; std::unique_ptr<CCutMaintain> pCutMaintain = std::make_unique<CCutMaintain>();
  bool bDataClearUp = false; std::unique_ptr<CDataClearUp> pDataClearUp = std::make_unique<CDataClearUp>();
  bool bOutFormat = false; std::unique_ptr<COutFormat> pOutFormat = std::make_unique<COutFormat>();
  bool bFixCondiction = false; std::unique_ptr<CFixCondiction> pFixCondiction = std::make_unique<CFixCondiction>();
  bool bManualCondtion = false; std::unique_ptr<CManualCondtion> pManualCondtion = std::make_unique<CManualCondtion>();
  bool bSimpleStat = false; std::unique_ptr<CSimpleStat> pSimpleStat = std::make_unique<CSimpleStat>();
  bool bCreateYearEndStcRpt = false;
  std::unique_ptr<CCreateYearEndStcRpt> pCreateYearEndStcRpt = std::make_unique<CCreateYearEndStcRpt>();
  bool bSumByCutUnused = false;  // kept in its place for the modules; never set or read here
  bool bSumByCut = false; std::unique_ptr<CSumByCut> pSumByCut = std::make_unique<CSumByCut>();
  bool bFixSheetOut = false; std::unique_ptr<CFixSheetOut> pFixSheetOut = std::make_unique<CFixSheetOut>();
  bool bManualOut = false; std::unique_ptr<CManualOut> pManualOut = std::make_unique<CManualOut>();
  bool bFixExcel_History = false;
  std::unique_ptr<CFixExcel_History> pFixExcel_History = std::make_unique<CFixExcel_History>();
  bool bStyleMaintain = false; std::unique_ptr<CStyleMaintain> pStyleMaintain = std::make_unique<CStyleMaintain>();
  bool bInfoSend = false; std::unique_ptr<CInfoSend> pInfoSend = std::make_unique<CInfoSend>();
  bool bInfoIncept = false; std::unique_ptr<CInfoIncept> pInfoIncept = std::make_unique<CInfoIncept>();
  bool bInfoConversion = false; std::unique_ptr<CInfoConversion> pInfoConversion = std::make_unique<CInfoConversion>();
  bool bSpeedSend = false; std::unique_ptr<CSpeedSend> pSpeedSend = std::make_unique<CSpeedSend>();
  bool bSpeedIncept = false; std::unique_ptr<CSpeedIncept> pSpeedIncept = std::make_unique<CSpeedIncept>();
  bool bInfoExport = false; std::unique_ptr<CInfoExport> pInfoExport = std::make_unique<CInfoExport>();
  bool bDataPump1 = false; std::unique_ptr<CDataPump1> pDataPump1 = std::make_unique<CDataPump1>();
  bool bIncept_OldInfo = false; std::unique_ptr<CIncept_OldInfo> pIncept_OldInfo = std::make_unique<CIncept_OldInfo>();
  bool bMakeQarloDisk = false; std::unique_ptr<CMakeQarloDisk> pMakeQarloDisk = std::make_unique<CMakeQarloDisk>();
  bool bSubSys = false; std::unique_ptr<CSubSys> pSubSys = std::make_unique<CSubSys>();
  bool bInfoPurge = false; std::unique_ptr<CInfoPurge> pInfoPurge = std::make_unique<CInfoPurge>();
  bool bInfoBackup = false; std::unique_ptr<CInfoBackup> pInfoBackup = std::make_unique<CInfoBackup>();
  bool bResume = false; std::unique_ptr<CResume> pResume = std::make_unique<CResume>();
  bool bSysEnvironment = false; std::unique_ptr<CSysEnvironment> pSysEnvironment = std::make_unique<CSysEnvironment>();
  bool bDataPump_SysDB = false; std::unique_ptr<CDataPump_SysDB> pDataPump_SysDB = std::make_unique<CDataPump_SysDB>();
  bool bDataPump = false; std::unique_ptr<CDataPump> pDataPump = std::make_unique<CDataPump>();
  bool bSetFieldData = false; std::unique_ptr<CSetFieldData> pSetFieldData = std::make_unique<CSetFieldData>();
};

}  // namespace shell
