/*
 * Message texts as inline constants, so that all sources including them share one definition. A
 * text with %s is a format string that needs exactly one argument, a name; the others take none.
 */
#pragma once
// The refusals of the session and database components.

namespace korvel::sesstext {

inline constexpr const char* kSessionNameInvalid = "Session name %s is not valid.";
inline constexpr const char* kSessionNameExists = "Session name %s already exists.";
inline constexpr const char* kSessionNameMissing = "Session name is missing.";
inline constexpr const char* kSessionActive = "Cannot perform this operation on an active session.";
// Separate from the text above because it concerns an auto-session, as do the two that follow.
inline constexpr const char* kAutoSessionActive = "Cannot perform this operation on the active auto-session.";
inline constexpr const char* kAutoSessionOnlyActive = "The active auto-session can be the only active session.";
inline constexpr const char* kAutoSessionExists = "This auto-session already exists.";

inline constexpr const char* kDatabaseNameMissing = "Database name is missing.";
inline constexpr const char* kDatabaseNameInvalid = "Database name %s is not valid.";
inline constexpr const char* kDatabaseNameExists = "Database name %s already exists.";
// This text and the next are opposites: one refuses because the database is open, the other
// because it is closed.
inline constexpr const char* kDatabaseOpen = "Cannot perform this operation on an open database.";
inline constexpr const char* kDatabaseClosed = "Cannot perform this operation on a closed database.";
inline constexpr const char* kTransactionActive = "Database %s already has an active transaction.";
inline constexpr const char* kNoTransaction = "Database %s has no active transaction.";

}  // namespace korvel::sesstext
