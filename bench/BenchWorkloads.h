#pragma once
// The names of the benchmark's workloads, in the order both sides run them and the
// report lists them. Workloads 7 and 8 write and then read back, and 9 repeats 1 and 2
// on a shared table: each of those parts is timed and listed on its own.

#include <array>
#include <string_view>

namespace bench::workload {

inline constexpr std::string_view kAppend = "1 append";
inline constexpr std::string_view kLookup = "2 point look-ups";
inline constexpr std::string_view kIndexWalk = "3 secondary-index walk";
inline constexpr std::string_view kRanges = "4 primary key ranges";
inline constexpr std::string_view kModify = "5 modify indexed string";
inline constexpr std::string_view kDelete = "6 delete";
inline constexpr std::string_view kMemoWrite = "7 memo write";
inline constexpr std::string_view kMemoRead = "7 memo read back";
inline constexpr std::string_view kStatsWrite = "8 statistics write";
inline constexpr std::string_view kStatsRead = "8 statistics read back";
inline constexpr std::string_view kSharedAppend = "9 append, shared";
inline constexpr std::string_view kSharedLookup = "9 point look-ups, shared";

inline constexpr std::array kAll = {kAppend,    kLookup,    kIndexWalk,  kRanges,    kModify,        kDelete,
                                    kMemoWrite, kMemoRead, kStatsWrite, kStatsRead, kSharedAppend, kSharedLookup};

}  // namespace bench::workload
