/*
 * Builds one fixed description for each of the two registers and serves the choice lists their
 * columns use. KindInfo makes both descriptions on its first call and then hands out references to
 * them, which RegisterLogic and RegisterKeySet keep instead of copies. All column names and texts
 * pass through Gbk, because they are compared byte for byte with field names and cell values and
 * are spliced into SQL.
 */
#include "tools/cover_register/RegisterKindInfo.h"

#include "platform/text/Gbk.h"

namespace tools::cover_register {

namespace {

using platform::Gbk;

std::vector<std::string> GbkList(std::initializer_list<const char*> texts) {
  std::vector<std::string> list;
  for (const char* text : texts) list.push_back(Gbk(text));
  return list;
}

RegisterKindInfo MakeLx() {
  RegisterKindInfo info;
  info.kind = RegisterKind::LX;
  info.table = RegisterTableName(RegisterKind::LX);
  info.gridColumns = GbkList({"序号", "姓名", "性别", "出生年月", "参加革命工作时间", "入党时间", "离休时间",
                              "离休时工作单位及职务", "现享受待遇", "待遇批准时间", "待遇批准文号", "是否在京"});
  info.maskedColumns = GbkList({"出生年月", "参加革命工作时间", "离休时间", "待遇批准时间"});
  info.mayBeEmpty = GbkList({"入党时间", "待遇批准文号"});
  // The order counts: DeleteDuplicates reads the columns of groupSql by position as these keys,
  // and passes over a group whose first value, 姓名, is empty.
  info.keyColumns = GbkList({"姓名", "出生年月", "离休时工作单位及职务"});
  info.captionLabel = Gbk("享受副省部级单项及以上待遇离休干部登记表");
  info.duplicateQuestion = Gbk("已有相同姓名、出生年月、离休时工作单位及职务的人员，是否保存？");
  info.noDuplicatesMessage = Gbk("没有相同姓名、出生年月、离休时工作单位及职务的记录");
  info.deleteDuplicatesQuestion = Gbk("是否删除相同姓名、出生年月、离休时工作单位及职务的记录，仅保留序号最大的记录？");
  info.groupSql = Gbk(" Select 姓名, 出生年月,离休时工作单位及职务, Count(*) as n From 离休省级干部登记表  Group By  "
                      "姓名, 出生年月,离休时工作单位及职务 Having Count(*)>1");
  // Puts the highest 序号 first; DeleteDuplicates spares the row whose 自动编号 this query yields and
  // deletes the others with the same key.
  info.keepOrder = Gbk(" Order By 序号 desc");
  info.incompleteMessage =
      Gbk("省部级离休干部登记表中，存在某些记录的信息项未填写（注：除入党时间外，所有信息项均须填写）");
  const std::vector<std::string> none;
  info.searchRows = {
      {Gbk("姓名"), true, none},
      {Gbk("性别"), true, SexChoices()},
      {Gbk("出生年月"), true, none},
      {Gbk("参加革命工作时间"), true, none},
      {Gbk("入党时间"), true, none},
      {Gbk("离休时间"), true, none},
      {Gbk("离休时工作单位及职务"), true, none},
      {Gbk("现享受待遇"), false, none},  // filled from the table when dropped down
      {Gbk("待遇批准时间"), true, none},
      {Gbk("待遇批准文号"), true, none},
      {Gbk("是否在京"), true, InBeijingChoices()},
  };
  info.nullTextsToEmpty = false;
  // Deletions stay pending in the client until ApplyDeletions writes them together after the loop.
  // startIndex stays empty here, so the rows stand as read and SwapNumberWith has to sort them
  // itself.
  info.applyEachDelete = false;
  return info;
}

RegisterKindInfo MakeTx() {
  RegisterKindInfo info;
  info.kind = RegisterKind::TX;
  info.table = RegisterTableName(RegisterKind::TX);
  info.gridColumns = GbkList({"序号", "姓名", "性别", "出生年月", "参加工作时间", "入党时间", "退休时间", "职务",
                              "级别", "单位名称", "单位性质", "是否在京"});
  info.maskedColumns = GbkList({"出生年月", "参加工作时间", "退休时间"});
  info.mayBeEmpty = GbkList({"入党时间"});
  info.keyColumns = GbkList({"姓名", "出生年月", "单位名称", "职务"});
  info.captionLabel = Gbk("副省部级及以上退休干部登记表");
  info.duplicateQuestion = Gbk("已有相同姓名、出生年月、单位名称、职务的人员，是否保存？");
  info.noDuplicatesMessage = Gbk("没有相同姓名、出生年月、单位名称、职务的记录");
  info.deleteDuplicatesQuestion = Gbk("是否删除相同姓名、出生年月、单位名称、职务的记录，仅保留序号最大的记录？");
  // The four key columns take positions 0 to 3, in the order of keyColumns; the count n follows
  // them and is not read.
  info.groupSql = Gbk(" Select 姓名,出生年月,单位名称,职务, Count(*) as n From 退休省级干部登记表  Group By  "
                      "姓名,出生年月,单位名称,职务 Having Count(*)>1");
  info.keepOrder = Gbk("Order By 序号 desc");
  info.incompleteMessage =
      Gbk("省部级退休干部登记表中，存在某些记录的信息项未填写（注：除入党时间外，所有信息项均须填写）");
  const std::vector<std::string> none;
  info.searchRows = {
      {Gbk("姓名"), true, none},          {Gbk("性别"), true, SexChoices()},
      {Gbk("出生年月"), true, none},      {Gbk("参加工作时间"), true, none},
      {Gbk("入党时间"), true, none},      {Gbk("退休时间"), true, none},
      {Gbk("职务"), true, none},          {Gbk("是否在京"), true, InBeijingChoices()},
      {Gbk("单位名称"), true, none},      {Gbk("单位性质"), false, UnitCatalogChoices()},
      {Gbk("级别"), false, LevelChoices()},
  };
  info.nullTextsToEmpty = true;
  // Each deletion is written at once, until one is refused; ApplyDeletions then reports that
  // failure.
  info.applyEachDelete = true;
  info.startIndex = Gbk("序号");
  return info;
}

}  // namespace

const RegisterKindInfo& KindInfo(RegisterKind kind) {
  static const RegisterKindInfo lx = MakeLx(), tx = MakeTx();
  // Every kind other than LX gets the 退休 description.
  return kind == RegisterKind::LX ? lx : tx;
}

const std::vector<std::string>& SexChoices() {
  static const auto list = GbkList({"男", "女"});
  return list;
}
const std::vector<std::string>& InBeijingChoices() {
  static const auto list = GbkList({"是", "否"});
  return list;
}
const std::vector<std::string>& TreatChoices() {
  // CellIsRed also uses this list: a 现享受待遇 value not found here exactly, even an empty one, shows
  // red.
  static const auto list =
      GbkList({"正省部级待遇", "正省(部)级单项待遇", "副省部级待遇", "副省部级医疗、住房待遇", "副省部级医疗待遇"});
  return list;
}
const std::vector<std::string>& UnitCatalogChoices() {
  static const auto list = GbkList({"机关", "事业单位", "企业"});
  return list;
}
const std::vector<std::string>& LevelChoices() {
  static const auto list = GbkList({"正省部级", "副省部级"});
  return list;
}

const std::vector<std::string>& ColumnChoices(RegisterKind kind, const std::string& column) {
  // Static, so that the reference returned for a column without choices stays valid.
  static const std::vector<std::string> none;
  if (column == Gbk("性别")) return SexChoices();
  if (column == Gbk("是否在京")) return InBeijingChoices();
  if (kind == RegisterKind::LX && column == Gbk("现享受待遇")) return TreatChoices();
  if (kind == RegisterKind::TX && column == Gbk("单位性质")) return UnitCatalogChoices();
  if (kind == RegisterKind::TX && column == Gbk("级别")) return LevelChoices();
  return none;
}

const std::string& ApprovalNumberTemplate() {
  // OnBeforePost leaves this exact text alone but strips the spaces from any other: "干薪字〔2001〕 5
  // 号" is stored as "干薪字〔2001〕5号".
  static const std::string text = Gbk("干薪字〔    〕   号");
  return text;
}

}  // namespace tools::cover_register
