#pragma once
// The engine datasets' own messages, shared by the dataset and its blob streams.

namespace korvel::dstext {

inline constexpr const char* kNoTableHandle = "Error creating table handle.";
inline constexpr const char* kNotEditing = "Table is not in edit or insert mode.";
inline constexpr const char* kFieldCannotBeModified = "Field %s cannot be modified.";

}  // namespace korvel::dstext
