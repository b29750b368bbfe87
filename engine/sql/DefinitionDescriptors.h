#pragma once
// The field and index descriptors that CREATE TABLE, ALTER TABLE and CREATE INDEX
// build from their column and index definitions, and the limits of the descriptor
// arrays, checked before anything is filled.

#include <string>
#include <string_view>
#include <vector>

#include "engine/base/TFieldDescriptor.h"
#include "engine/sql/TCreateField.h"
#include "engine/sql/TCreateIndex.h"
#include "engine/storage/TIndexDescriptor.h"

namespace korvel {

class TDataQuery;

constexpr std::string_view kTextIndexName = "Sys Text";

std::string CutText(std::string text, size_t limit);
bool SameName(std::string_view a, std::string_view b);
// The key column names of every index definition of the query, from their nodes.
void CollectIndexColumnNames(TDataQuery& query);
// 9492 beyond the field array.
void CheckFieldLimit(size_t count, std::string_view table);
// 9487 beyond the secondary indexes or the key fields of an index.
void CheckIndexLimits(const TDataQuery& query, size_t secondaryCount);
// A REDEFINE takes the options only where they were written (`onlyGiven`).
void CopyColumnOptions(const TCreateField& field, TFieldDescriptor& descriptor, bool onlyGiven);
void CopyColumnType(const TCreateField& field, TFieldDescriptor& descriptor);
TFieldDescriptor NewFieldDesc(const TCreateField& field, uint16_t number);
// 0 when no field has the name.
uint16_t FieldNumberIn(const std::vector<TFieldDescriptor>& fields, std::string_view name);
TIndexDescriptor IndexDesc(const TCreateIndex& index, const std::vector<TFieldDescriptor>& fields);
TIndexDescriptor TextIndexDesc(const TCreateIndex& index, const std::vector<TFieldDescriptor>& fields);

}  // namespace korvel
