/*
 * Declares the two calls that raise a database error, one with a finished text and one that fills
 * the %s places of a format, and holds the texts meant for them. Both are marked as not returning,
 * so a function may end in one without a return value. A text containing %s belongs with the
 * formatting call, since the plain one passes it on as it stands.
 */
#pragma once
// Raising the framework's errors. A message about a named component starts with the
// component's name ("Table1: Field 'x' not found"), so a program's log tells which
// dataset failed.

#include <initializer_list>
#include <string_view>

namespace platform {

class TComponent;

// The component is only asked for its name and may be null, which leaves the message without a
// prefix.
[[noreturn]] void DatabaseError(std::string_view message, const TComponent* component = nullptr);
// The arguments are views, so the strings behind them must live until the call ends.
[[noreturn]] void DatabaseErrorFmt(std::string_view format, std::initializer_list<std::string_view> arguments,
                                   const TComponent* component = nullptr);

// The framework's texts.
namespace dbtext {
constexpr const char* kDataSetOpen = "Cannot perform this operation on an open dataset";
constexpr const char* kDataSetClosed = "Cannot perform this operation on a closed dataset";
constexpr const char* kDataSetEmpty = "Cannot perform this operation on an empty dataset";
constexpr const char* kDataSetReadOnly = "Cannot modify a read-only dataset";
constexpr const char* kNotEditing = "Dataset not in edit or insert mode";
constexpr const char* kRecordNotFound = "Record not found";
constexpr const char* kFieldNotFound = "Field '%s' not found";
constexpr const char* kFieldRequired = "Field '%s' must have a value";
constexpr const char* kFieldReadOnly = "Field '%s' cannot be modified";
// The arguments go in the order field name, expected type, actual type.
constexpr const char* kFieldTypeMismatch = "Type mismatch for field '%s', expecting: %s actual: %s";
constexpr const char* kFieldSizeMismatch = "Size mismatch for field '%s', expecting: %s actual: %s";
constexpr const char* kFieldAccessError = "Cannot access field '%s' as type %s";
// Here the refused value comes first and the field name second, then the lowest and the highest
// value allowed.
constexpr const char* kFieldRangeError = "%s is not a valid value for field '%s'. The allowed range is %s to %s";
constexpr const char* kDuplicateFieldName = "Duplicate field name '%s'";
constexpr const char* kFieldNoDataSet = "Field '%s' has no dataset";
constexpr const char* kFieldIndexError = "Field index out of range";
constexpr const char* kNoIndexForFields = "No index for fields '%s'";
constexpr const char* kIndexNotFound = "Index '%s' not found";
constexpr const char* kParameterNotFound = "Parameter '%s' not found";
constexpr const char* kCircularDataLink = "Circular data links are not allowed.";
constexpr const char* kNoBlobStream = "Field '%s' has no blob stream";
}  // namespace dbtext

}  // namespace platform
