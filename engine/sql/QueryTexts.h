#pragma once
// The refusals of the query component.

namespace korvel::qrytext {

inline constexpr const char* kNoSQLStatement = "No SQL statement available";
inline constexpr const char* kNoParameterValue = "No value for parameter '%s'";

}  // namespace korvel::qrytext
