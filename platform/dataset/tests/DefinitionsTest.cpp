/*
 * Checks how index and field definitions are looked up, counted as changes and turned into fields.
 * The first two tests work on a dataset from MakePeople, whose columns supply the definitions
 * reread on opening. The third needs no dataset and creates fields straight from a TFieldDef.
 * Errors are compared by the message text that ErrorOf returns.
 */
#include <gtest/gtest.h>

#include "platform/dataset/tests/DataSetFixture.h"

using namespace platform;
using namespace platform::testing;

TEST(Definitions, IndexForFields) {
  auto ds = MakePeople(0);
  TIndexDefs& defs = ds->IndexDefs();
  defs.Add("PK", "ID", ixPrimary | ixUnique);
  defs.Add("ByName", "NAME;ID", ixCaseInsensitive);
  defs.Add("ByNameCS", "NAME", 0);
  defs.Add("Desc", "AGE", ixDescending);
  defs.Add("Expr", "AGE", ixExpression);
  struct Case {
    const char* fields;
    bool caseInsensitive;
    const char* index;  // "" for none
  };
  // A list equal to the whole index wins whatever the case flag, so NAME;ID finds ByName. For NAME
  // alone the flag picks between ByNameCS and the leading part of ByName. AGE finds nothing, since
  // its indexes are descending or an expression, and NA shows that part of a field name does not
  // count.
  const Case cases[] = {
      {"ID", false, "PK"},           {"id", false, "PK"},        {"NAME", false, "ByNameCS"},
      {"NAME", true, "ByName"},      {"NAME;ID", false, "ByName"}, {"AGE", false, ""},
      {"NA", false, ""},             {"ID", true, ""},
  };
  for (const Case& c : cases) {
    const TIndexDef* def = defs.GetIndexForFields(c.fields, c.caseInsensitive);
    EXPECT_EQ(def ? def->Name : "", c.index) << c.fields << " " << c.caseInsensitive;
  }
  EXPECT_EQ(defs.Find("bynamecs").Fields, "NAME");
  EXPECT_EQ(ErrorOf([&] { defs.Find("none"); }), "Index 'none' not found");
  // Moving 2 to 0 puts ByNameCS first and pushes PK from 0 to 1.
  defs.Move(2, 0);
  EXPECT_EQ(defs[0].Name, "ByNameCS");
  EXPECT_EQ(defs[1].Name, "PK");
}

TEST(Definitions, OnlyAProgramsChangesCountAsDefinitionChanges) {
  auto ds = MakePeople(0);
  ds->Close();
  // Zeroed so that the counts below leave out whatever happened before.
  ds->defChanges = 0;
  ds->Open();  // rereads the field definitions
  EXPECT_EQ(ds->defChanges, 0);
  EXPECT_TRUE(ds->FieldDefs().Updated());
  ds->Close();
  // Marks the definitions stale so that Update reads them again.
  ds->FieldDefs().SetUpdated(false);
  ds->FieldDefs().Update();  // closed: the definitions come from an information-only open
  EXPECT_EQ(ds->FieldDefs().Count(), 2);
  EXPECT_EQ(ds->FieldDefs().Find("name").Size, 10);
  EXPECT_EQ(ds->defChanges, 0);
  ds->FieldDefs().Add("AGE", ftSmallint);
  ds->IndexDefs().Add("I", "AGE", 0);
  // One Add on each of the two lists gives 2.
  EXPECT_EQ(ds->defChanges, 2);
  EXPECT_EQ(ds->FieldDefs().Find("AGE").FieldNo, 3);
  EXPECT_EQ(ErrorOf([&] { ds->FieldDefs().Find("X"); }), "Field 'X' not found");
}

TEST(Definitions, FieldsMadeFromDefinitions) {
  struct Case {
    TFieldType type;
    int size;
    int dataSize;
  };
  // A string of size 10 takes 11 bytes with its closing zero, and ftVarBytes takes two bytes more
  // than its size. The blob types have data size 0 because their content is not kept in the
  // record.
  const Case cases[] = {{ftString, 10, 11}, {ftFixedChar, 3, 4}, {ftSmallint, 0, 2}, {ftInteger, 0, 4},
                        {ftWord, 0, 2},     {ftBoolean, 0, 2},   {ftFloat, 0, 8},    {ftCurrency, 0, 8},
                        {ftBCD, 4, 34},     {ftDate, 0, 4},      {ftTime, 0, 4},     {ftDateTime, 0, 8},
                        {ftBytes, 5, 5},    {ftVarBytes, 5, 7},  {ftAutoInc, 0, 4},  {ftLargeint, 0, 8},
                        {ftBlob, 0, 0},     {ftMemo, 0, 0},      {ftGraphic, 0, 0},  {ftFmtMemo, 0, 0},
                        {ftTypedBinary, 0, 0}, {ftADT, 0, 0},    {ftArray, 0, 0},    {ftReference, 0, 0},
                        {ftDataSet, 0, 0}};
  for (const Case& c : cases) {
    TFieldDef def;
    def.Name = "F";
    def.DataType = c.type;
    def.Size = c.size;
    def.Required = true;
    std::unique_ptr<TField> field(def.CreateField(nullptr));
    EXPECT_EQ(field->DataType(), c.type) << FieldTypeName(c.type);
    EXPECT_EQ(field->DataSize(), c.dataSize) << FieldTypeName(c.type);
    EXPECT_TRUE(field->Required());
    EXPECT_EQ(field->FieldName(), "F");
  }
}
