/*
 * Creates the two wide database tables of unit figures, one for each BigTableKind. The field names
 * are put together once from groups and counters and kept for the whole run; CreateBigTable then
 * turns the list into SQL. The order of the list matters, because a column's type follows from its
 * position.
 */
#include "tools/cover_register/BigTableSchema.h"

#include "platform/text/Gbk.h"

namespace tools::cover_register {

namespace {

using platform::Gbk;

// Appends each group joined with each counter, the counters of one group side by side: 合计 and 总数
// give 合计_总数. The order of the calls is thus the order of the columns.
void AddGroups(std::vector<std::string>& names, const std::vector<const char*>& groups,
               const std::vector<const char*>& counters) {
  for (const char* group : groups)
    for (const char* counter : counters) names.push_back(Gbk(group) + "_" + Gbk(counter));
}

// CreateBigTable knows these five by position; a field added, removed or moved here needs its type
// rule changed too.
std::vector<std::string> LeadingFields() {
  return {"myGuid", Gbk("统计年度"), Gbk("中央地方"), Gbk("单位序号"), Gbk("单位名称")};
}

std::vector<std::string> MakeLxNames() {
  std::vector<std::string> names = LeadingFields();
  // The war periods of joining revolutionary work; the first two groups name the
  // first two periods with "第", the others without.
  const std::vector<const char*> first = {"总数", "中共党员", "生活不能自理", "70岁至79岁", "80岁及以上",
                                          "第一次国内革命战争", "第一次国内革命战争_在京", "第二次国内革命战争",
                                          "第二次国内革命战争_在京", "抗日战争前期", "抗日战争前期_在京",
                                          "抗日战争后期", "抗日战争后期_在京", "解放战争", "解放战争_在京"};
  const std::vector<const char*> other = {"总数", "中共党员", "生活不能自理", "70岁至79岁", "80岁及以上",
                                          "一次国内革命战争", "一次国内革命战争_在京", "二次国内革命战争",
                                          "二次国内革命战争_在京", "抗日战争前期", "抗日战争前期_在京",
                                          "抗日战争后期", "抗日战争后期_在京", "解放战争", "解放战争_在京"};
  AddGroups(names, {"合计", "正省"}, first);
  AddGroups(names, {"正省单项", "副省", "副省单项", "正厅", "副厅", "正处", "副处", "乡科", "其他"}, other);
  // 合计 appears as a group a second time, but with other counters, so no column name occurs twice.
  // The list comes to 5 + 30 + 135 + 24 + 1 = 195 names.
  AddGroups(names, {"合计", "机关", "事业", "企业"},
            {"上年12月底离休干部总数", "本年度办理离休手续干部数", "本年度去世离休干部数", "本年12月底应有离休干部数",
             "本年12月底实有离休干部数", "实有数与应有数之差"});
  names.push_back(Gbk("离退休干部党支部数"));
  return names;
}

std::vector<std::string> MakeTxNames() {
  std::vector<std::string> names = LeadingFields();
  AddGroups(names, {"总计", "在京", "中共党员", "中央一级", "中央设在各地", "省市区", "市地州盟", "县区旗", "乡镇"},
            {"总数", "合计", "正省", "副省", "正厅", "副厅", "正县", "副县", "正科", "副科", "其他", "事业", "企业"});
  // Here 总计 is the repeated group, again with different counters. In total 5 + 9 * 13 + 10 * 4 =
  // 162 names.
  AddGroups(names,
            {"总计", "机关合计", "机关中央一级", "机关中央设在各地", "机关省市区", "机关市地州盟", "机关县区旗",
             "机关乡镇", "事业", "企业"},
            {"上年末数", "本年度退休", "本年度逝世", "实应数之差"});
  return names;
}

}  // namespace

std::string BigTableName(BigTableKind kind) { return Gbk(kind == BigTableKind::LX ? "大数表_离休" : "大数表_退休"); }

const std::vector<std::string>& BigTableFieldNames(BigTableKind kind) {
  // The first call builds both lists, whichever kind is asked for; the returned reference stays
  // valid until the program ends.
  static const std::vector<std::string> lx = MakeLxNames(), tx = MakeTxNames();
  return kind == BigTableKind::LX ? lx : tx;
}

void CreateBigTable(platform::access::TADOConnection& connection, BigTableKind kind) {
  const std::vector<std::string>& names = BigTableFieldNames(kind);
  const std::string table = BigTableName(kind);
  std::string sql = "Create Table " + table + " (";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) sql += ", ";
    // Positions 0, 1, 2 and 4 are texts. Position 3, the unit's serial number, is an integer like
    // the counters from position 5 on.
    const bool text = i < 5 && i != 3;
    sql += names[i] + (text ? " Varchar(255)" : " Integer");
  }
  connection.Execute(sql + ")");
  // Index names are the database's own, so each carries its table's name.
  connection.Execute("Create Index " + table + "_myGuid On " + table + " (myGuid)");
}

}  // namespace tools::cover_register
