#pragma once
// The engine's tables of the benchmark, defined as SQLite's side defines them:
//   record table (workloads 1-6, 9): ID integer with the primary unique index, NAME
//     string of 40 with the non-unique secondary index BYNAME, AMOUNT float, DAY date;
//   memo table (workload 7): ID integer with the primary index, BODY memo;
//   statistics data table (workload 8): see StatsTable.h;
//   dataset table (workloads 10-12): ID integer with the primary index, NAME string
//     of 40, AMOUNT float, BODY memo.

#include <cstdint>

#include "engine/storage/TTableCreateParams.h"

namespace bench {

// Field numbers of the record table.
enum : uint16_t { kIdField = 1, kNameField = 2, kAmountField = 3, kDayField = 4 };
constexpr uint8_t kByNameIndex = 1;

// Field numbers of the memo table.
enum : uint16_t { kMemoIdField = 1, kMemoBodyField = 2 };

// Field numbers of the dataset table.
enum : uint16_t { kDataSetIdField = 1, kDataSetNameField = 2, kDataSetAmountField = 3, kDataSetBodyField = 4 };

// Field numbers of the statistics data table: the unit number and name, per
// sub-table its memo and status, then reporter, telephone and selection flag.
constexpr uint16_t kStatsUnitNumberField = 1;
constexpr uint16_t kStatsUnitNameField = 2;
constexpr uint16_t StatsTextField(int32_t subTable) { return static_cast<uint16_t>(1 + 2 * subTable); }
constexpr uint16_t StatsStatusField(int32_t subTable) { return static_cast<uint16_t>(2 + 2 * subTable); }
constexpr uint16_t StatsReporterField(int32_t subTables) { return static_cast<uint16_t>(3 + 2 * subTables); }
constexpr uint16_t StatsPhoneField(int32_t subTables) { return static_cast<uint16_t>(4 + 2 * subTables); }
constexpr uint16_t StatsSelectedField(int32_t subTables) { return static_cast<uint16_t>(5 + 2 * subTables); }

// What TDataCursor::CreateTable makes each table from; its checks lay the fields out
// and size the keys.
korvel::TTableCreateParams RecordTableParams();
korvel::TTableCreateParams MemoTableParams();
korvel::TTableCreateParams StatsTableParams(int32_t subTables);
korvel::TTableCreateParams DataSetTableParams();

}  // namespace bench
