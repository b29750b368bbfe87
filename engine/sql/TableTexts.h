#pragma once
// The refusals of the table component.

namespace korvel::tbltext {

inline constexpr const char* kMissingTableName = "Missing table name.";

}  // namespace korvel::tbltext
