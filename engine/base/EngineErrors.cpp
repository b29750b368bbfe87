/*
 * Raises engine errors as exceptions and turns error codes into message text. The raise helpers
 * all end in the seven-text RaiseErrorWithContext, which stores code, system errors and context
 * texts in one process-wide record and builds the exception before letting go of the lock.
 * Messages are made on request: the code picks a template from a fixed table, and the record fills
 * its placeholders, so the text depends on the latest raise or clear in the process. The socket
 * error alone is kept per thread and must be set on the raising thread before the raise.
 */
#include "engine/base/EngineErrors.h"

#include <cerrno>
#include <mutex>

#include "engine/base/ByteImage.h"
#include "engine/base/EKORVELEngineError.h"
#include "engine/base/EngineRelease.h"

namespace korvel {
namespace {

// Marks "no context item". Being -1, it lies outside the indexes 0 to 6 of the stored texts, so it
// can't pick one by mistake, as 0 (the server text) would.
constexpr int kNoItem = -1;

// One row of the message table. The number and order of "%s" in the message must agree with the
// items, since Format pairs them by position alone and nothing checks the match.
struct ErrorEntry {
  uint16_t code;
  const char* name;
  const char* message;  // nullptr: the code has no message of its own
  // Elements left out of an initializer become 0, not kNoItem, and 0 selects the server text. A
  // row must therefore list an item for each "%s": with {kContextTable} and two placeholders, the
  // second would show the server name.
  int items[3];         // context items filling the "%s" placeholders, in order
};

// clang-format off
constexpr ErrorEntry kErrorTable[] = {
  {KORVEL_NONE, "KORVEL_NONE", nullptr, {kNoItem}},
  {KORVEL_BOF, "KORVEL_BOF", "Beginning of table '%s' unexpectedly encountered", {kContextTable}},
  {KORVEL_EOF, "KORVEL_EOF", "End of table '%s' unexpectedly encountered", {kContextTable}},
  {KORVEL_KEYORRECDELETED, "KORVEL_KEYORRECDELETED", "Record has been changed or deleted by another user, session, or table cursor in the table '%s'", {kContextTable}},
  {KORVEL_NOCURRREC, "KORVEL_NOCURRREC", "No current record in the table '%s'", {kContextTable}},
  {KORVEL_RECNOTFOUND, "KORVEL_RECNOTFOUND", "Record not found in the table '%s'", {kContextTable}},
  {KORVEL_ENDOFBLOB, "KORVEL_ENDOFBLOB", "End of blob data in the table '%s' reached prematurely", {kContextTable}},
  {KORVEL_HEADERCORRUPT, "KORVEL_HEADERCORRUPT", "Header information corrupt in the table '%s'", {kContextTable}},
  {KORVEL_FILECORRUPT, "KORVEL_FILECORRUPT", "Data record buffers corrupt in the table '%s'", {kContextTable}},
  {KORVEL_MEMOCORRUPT, "KORVEL_MEMOCORRUPT", "BLOB block buffers corrupt in the table '%s'", {kContextTable}},
  {KORVEL_INDEXCORRUPT, "KORVEL_INDEXCORRUPT", "Index page buffers corrupt in the table '%s'", {kContextTable}},
  {KORVEL_READERR, "KORVEL_READERR", "Error reading from the table '%s'", {kContextTable}},
  {KORVEL_WRITEERR, "KORVEL_WRITEERR", "Error writing to the table '%s'", {kContextTable}},
  {KORVEL_FILEDELETEFAIL, "KORVEL_FILEDELETEFAIL", "Cannot delete the table '%s'", {kContextTable}},
  {KORVEL_FILENOACCESS, "KORVEL_FILENOACCESS", "Error accessing header information for the table '%s'", {kContextTable}},
  {KORVEL_RECTOOBIG, "KORVEL_RECTOOBIG", "Maximum record size exceeded in the table '%s'", {kContextTable}},
  {KORVEL_TABLEFULL, "KORVEL_TABLEFULL", "The table '%s' is full and cannot contain any more data", {kContextTable}},
  {KORVEL_INTERNALLIMIT, "KORVEL_INTERNALLIMIT", "Too many filters defined for the table '%s'", {kContextTable}},
  {KORVEL_INDEXLIMIT, "KORVEL_INDEXLIMIT", "Maximum or minimum limits on number of indexes or fields in an index exceeded in the table '%s'", {kContextTable}},
  {KORVEL_FLDLIMIT, "KORVEL_FLDLIMIT", "Maximum or minimum limits on number of fields, auto-increment field value, or field size exceeded in the table '%s'", {kContextTable}},
  {KORVEL_OPENBLOBLIMIT, "KORVEL_OPENBLOBLIMIT", "Too many blobs opened in the table '%s'", {kContextTable}},
  {KORVEL_BLOBLIMIT, "KORVEL_BLOBLIMIT", "Too many blob fields or invalid blob block size specified for the table '%s'", {kContextTable}},
  {KORVEL_KEYVIOL, "KORVEL_KEYVIOL", "Duplicate key found in the index '%s' of the table '%s'", {kContextIndex, kContextTable}},
  {KORVEL_MINVALERR, "KORVEL_MINVALERR", "The value for the field '%s' in the table '%s' is below the minimum allowable value", {kContextField, kContextTable}},
  {KORVEL_MAXVALERR, "KORVEL_MAXVALERR", "The value for the field '%s' in the table '%s' is above the maximum allowable value", {kContextField, kContextTable}},
  {KORVEL_REQDERR, "KORVEL_REQDERR", "A value must be provided for the field '%s' in the table '%s'", {kContextField, kContextTable}},
  {KORVEL_OUTOFRANGE, "KORVEL_OUTOFRANGE", "Invalid field number or name '%s' specified for the table '%s'", {kContextField, kContextTable}},
  {KORVEL_PRIMARYKEYREDEFINE, "KORVEL_PRIMARYKEYREDEFINE", "A primary index is already defined for the table '%s' and cannot be added again", {kContextTable}},
  {KORVEL_INVALIDBLOBOFFSET, "KORVEL_INVALIDBLOBOFFSET", "Invalid blob offset into the table '%s' specified", {kContextTable}},
  {KORVEL_INVALIDFLDTYPE, "KORVEL_INVALIDFLDTYPE", "Invalid field definition specified for the field '%s' in the table '%s'", {kContextField, kContextTable}},
  {KORVEL_INVALIDVCHKSTRUCT, "KORVEL_INVALIDVCHKSTRUCT", "Invalid default, min or max validity check, or expression specified for the field '%s' in the table '%s'", {kContextField, kContextTable}},
  {KORVEL_INDEXNAMEREQUIRED, "KORVEL_INDEXNAMEREQUIRED", "The secondary index name is missing or not specified for the table '%s'", {kContextTable}},
  {KORVEL_INVALIDPASSWORD, "KORVEL_INVALIDPASSWORD", "Password provided for the table '%s' is invalid", {kContextTable}},
  {KORVEL_INVALIDINDEXNAME, "KORVEL_INVALIDINDEXNAME", "Invalid secondary index name '%s' specified for the table '%s'", {kContextIndex, kContextTable}},
  {KORVEL_INVALIDIDXDESC, "KORVEL_INVALIDIDXDESC", "Invalid field number '%s' specified in the index '%s' for the table '%s'", {kContextField, kContextIndex, kContextTable}},
  {KORVEL_INVALIDKEY, "KORVEL_INVALIDKEY", "Invalid key size specified in the index '%s' for the table '%s'", {kContextIndex, kContextTable}},
  {KORVEL_INDEXEXISTS, "KORVEL_INDEXEXISTS", "The secondary index '%s' already exists for the table '%s'", {kContextIndex, kContextTable}},
  {KORVEL_INVALIDBLOBLEN, "KORVEL_INVALIDBLOBLEN", "Invalid blob length in the table '%s'", {kContextTable}},
  {KORVEL_INVALIDBLOBHANDLE, "KORVEL_INVALIDBLOBHANDLE", "Invalid blob handle for the table '%s' specified", {kContextTable}},
  {KORVEL_TABLEOPEN, "KORVEL_TABLEOPEN", "The table '%s' is already in use", {kContextTable}},
  {KORVEL_INVALIDFIELDNAME, "KORVEL_INVALIDFIELDNAME", "Invalid or duplicate field name '%s' specified for the table '%s'", {kContextField, kContextTable}},
  {KORVEL_NOSUCHFILTER, "KORVEL_NOSUCHFILTER", "Invalid filter handle specified for the table '%s'", {kContextTable}},
  {KORVEL_INVALIDFILTER, "KORVEL_INVALIDFILTER", "Filter error for the table '%s' - %s", {kContextTable, kContextMessage}},
  {KORVEL_INVALIDINDEXDELETE, "KORVEL_INVALIDINDEXDELETE", "The primary index cannot be removed from the table '%s'", {kContextTable}},
  {KORVEL_LOCKED, "KORVEL_LOCKED", "The table '%s' is already locked by another user", {kContextTable}},
  {KORVEL_UNLOCKFAILED, "KORVEL_UNLOCKFAILED", "Cannot unlock table or record in the table '%s'", {kContextTable}},
  {KORVEL_LOCKTIMEOUT, "KORVEL_LOCKTIMEOUT", "General lock failure with the table '%s'", {kContextTable}},
  {KORVEL_NEEDEXCLACCESS, "KORVEL_NEEDEXCLACCESS", "The table '%s' must be opened exclusively", {kContextTable}},
  {KORVEL_RECLOCKFAILED, "KORVEL_RECLOCKFAILED", "Record in the table '%s' is in use by another user", {kContextTable}},
  {KORVEL_NOTSUFFTABLERIGHTS, "KORVEL_NOTSUFFTABLERIGHTS", "Insufficient rights to the table '%s', a password is required", {kContextTable}},
  {KORVEL_NOTABLOB, "KORVEL_NOTABLOB", "Invalid blob field '%s' specified for the table '%s'", {kContextField, kContextTable}},
  {KORVEL_NOTINITIALIZED, "KORVEL_NOTINITIALIZED", "The database engine is not initialized", {kNoItem}},
  {KORVEL_OSENOENT, "KORVEL_OSENOENT", "Table '%s' does not exist", {kContextTable}},
  {KORVEL_OSEMFILE, "KORVEL_OSEMFILE", "Too many operating system files open while attempting to open the table '%s'", {kContextTable}},
  {KORVEL_OSEACCES, "KORVEL_OSEACCES", "Access denied to table '%s'", {kContextTable}},
  {KORVEL_OSEBADF, "KORVEL_OSEBADF", "Invalid operating system file handle for the table '%s'", {kContextTable}},
  {KORVEL_OSENOMEM, "KORVEL_OSENOMEM", "There is insufficient operating system memory available for the current operation", {kNoItem}},
  {KORVEL_OSEINVMEM, "KORVEL_OSEINVMEM", "Invalid length for the in-memory table '%s'", {kContextTable}},
  {KORVEL_OSENODEV, "KORVEL_OSENODEV", "Access denied to logical operating system device for the table '%s'", {kContextTable}},
  {KORVEL_OSENOTSAM, "KORVEL_OSENOTSAM", "The table '%s' has been moved", {kContextTable}},
  {KORVEL_OSUNKNOWN, "KORVEL_OSUNKNOWN", "An unknown operating system error occurred with the table '%s'", {kContextTable}},
  {KORVEL_REMOTECOMMLOST, "KORVEL_REMOTECOMMLOST", "The connection to the database server at '%s' has been lost", {kContextServer}},
  {KORVEL_REMOTEUNKNOWN, "KORVEL_REMOTEUNKNOWN", "An unknown error ('%s') occurred with the connection to the database server at '%s', please check the server log", {kContextMessage, kContextServer}},
  {KORVEL_REMOTECONNECT, "KORVEL_REMOTECONNECT", "A connection to the database server at '%s' cannot be established", {kContextServer}},
  {KORVEL_REMOTENOLOGIN, "KORVEL_REMOTENOLOGIN", "A connection to the database server at '%s' cannot be established, the server is not accepting new logins", {kContextServer}},
  {KORVEL_REMOTEMAXCONNECT, "KORVEL_REMOTEMAXCONNECT", "A connection to the database server at '%s' cannot be established, the maximum number of connections has been reached", {kContextServer}},
  {KORVEL_REMOTEADDRESSBLOCK, "KORVEL_REMOTEADDRESSBLOCK", "A connection to the database server at '%s' cannot be established, the client address is blocked", {kContextServer}},
  {KORVEL_REMOTECALLBACK, "KORVEL_REMOTECALLBACK", nullptr, {kNoItem}},
  {KORVEL_REMOTECALLBACKERR, "KORVEL_REMOTECALLBACKERR", "A server callback error occurred for the database server at '%s'", {kContextServer}},
  {KORVEL_REMOTEVERSION, "KORVEL_REMOTEVERSION", "A call to the database server at '%s' failed, the client engine version does not match the server", {kContextServer}},
  {KORVEL_REMOTEINVLOGIN, "KORVEL_REMOTEINVLOGIN", "A connection to the database server at '%s' cannot be established, the login information provided is invalid", {kContextServer}},
  {KORVEL_REMOTENOTAUTH, "KORVEL_REMOTENOTAUTH", "The user '%s' is not authorized to perform this operation with the database '%s' on the database server at '%s'", {kContextUser, kContextDatabase, kContextServer}},
  {KORVEL_REMOTENOTADMIN, "KORVEL_REMOTENOTADMIN", "The user '%s' is not authorized to perform administration functions on the database server at '%s'", {kContextUser, kContextServer}},
  {KORVEL_REMOTEINVUSER, "KORVEL_REMOTEINVUSER", "The user name is either invalid or blank", {kNoItem}},
  {KORVEL_REMOTENOUSER, "KORVEL_REMOTENOUSER", "The user '%s' does not exist on the database server at '%s'", {kContextUser, kContextServer}},
  {KORVEL_REMOTEDUPUSER, "KORVEL_REMOTEDUPUSER", "The user '%s' already exists on the database server at '%s'", {kContextUser, kContextServer}},
  {KORVEL_REMOTEINVDB, "KORVEL_REMOTEINVDB", "The database name or directory is either invalid or blank", {kNoItem}},
  {KORVEL_REMOTENODB, "KORVEL_REMOTENODB", "The database '%s' does not exist on the database server at '%s'", {kContextDatabase, kContextServer}},
  {KORVEL_REMOTEDUPDB, "KORVEL_REMOTEDUPDB", "The database '%s' already exists on the database server at '%s'", {kContextDatabase, kContextServer}},
  {KORVEL_REMOTEINVDBUSER, "KORVEL_REMOTEINVDBUSER", "The database user name is either invalid or blank", {kNoItem}},
  {KORVEL_REMOTENODBUSER, "KORVEL_REMOTENODBUSER", "The database user '%s' does not exist for the database '%s' on the database server at '%s'", {kContextUser, kContextDatabase, kContextServer}},
  {KORVEL_REMOTEDUPDBUSER, "KORVEL_REMOTEDUPDBUSER", "The database user '%s' already exists for the database '%s' on the database server at '%s'", {kContextUser, kContextDatabase, kContextServer}},
  {KORVEL_REMOTEINVREQUEST, "KORVEL_REMOTEINVREQUEST", "An invalid or unknown request was made to the database server at '%s'", {kContextServer}},
  {KORVEL_IMPORTERROR, "KORVEL_IMPORTERROR", "An error occurred during the import into the table '%s' - %s", {kContextTable, kContextMessage}},
  {KORVEL_EXPORTERROR, "KORVEL_EXPORTERROR", "An error occurred during the export from the table '%s' - %s", {kContextTable, kContextMessage}},
  {KORVEL_SQLPARSE, "KORVEL_SQLPARSE", "SQL error - %s", {kContextMessage}},
  {KORVEL_OLDVERSION, "KORVEL_OLDVERSION", "The table '%s' is not the correct version", {kContextTable}},
  {KORVEL_SEARCHCOLREQD, "KORVEL_SEARCHCOLREQD", "Invalid field '%s' specified for the index '%s' in the table '%s'", {kContextField, kContextIndex, kContextTable}},
  {KORVEL_TABLEEXISTS, "KORVEL_TABLEEXISTS", "The table '%s' already exists", {kContextTable}},
  {KORVEL_COMPRESS, "KORVEL_COMPRESS", "Error compressing data", {kNoItem}},
  {KORVEL_UNCOMPRESS, "KORVEL_UNCOMPRESS", "Error uncompressing data", {kNoItem}},
  {KORVEL_CANNOTLOADLDDRV, "KORVEL_CANNOTLOADLDDRV", "The language driver for the table '%s' is not available or installed", {kContextTable}},
};
// clang-format on

// Release 3.24 names the OS error code in its unknown-OS-error message.
constexpr ErrorEntry kOsUnknown324 = {KORVEL_OSUNKNOWN, "KORVEL_OSUNKNOWN",
                                      "An unknown operating system error %s occurred with the table '%s'",
                                      {kContextOSError, kContextTable}};

// Stands in both for codes missing from the table and for listed codes whose message is nullptr,
// such as KORVEL_NONE and KORVEL_REMOTECALLBACK.
constexpr const char* kUnknownErrorText = "An unknown error occurred";
// Last cap on a finished message, in chars. Format applies it after kMaxShortString, so the
// smaller of the two limits decides.
constexpr size_t kMaxMessageCopy = 254;

// Finds the row for a code by a linear scan, or nullptr for an unknown code, which Format accepts.
// The release check has to come before the scan, because the table holds its own KORVEL_OSUNKNOWN
// row and the scan would return that one under release 3.24 too.
const ErrorEntry* FindEntry(uint16_t code) {
  if (code == KORVEL_OSUNKNOWN && IsRelease324()) return &kOsUnknown324;
  for (const ErrorEntry& e : kErrorTable) {
    if (e.code == code) return &e;
  }
  return nullptr;
}

// The last-error record: one per process, guarded by the error-context lock.
struct LastErrorRecord {
  // The code stays 0 until the first raise and goes back to 0 on ClearLastError.
  uint16_t code = 0;
  // The raising thread's errno at the moment of the raise, whether or not a system call had to do
  // with the error.
  int32_t osError = 0;
  int32_t socketError = 0;
  // Indexed by context item number: 0 server, 1 user, 2 database, 3 table, 4 field, 5 index, 6
  // message. The array in RaiseErrorWithContext that fills it and the range check in
  // ContextItemText rely on the same order and count.
  std::string items[7];
};

// The mutex is recursive because RaiseErrorWithContext builds the exception while holding it: code
// running there may call the locking readers below on the same thread without blocking itself. As
// a local static it is created on first use, so an error raised during static initialization finds
// it ready.
std::recursive_mutex& ErrorLock() {
  static std::recursive_mutex m;
  return m;
}
// Hands out a reference to the shared record without locking. Callers must hold ErrorLock for as
// long as they use the reference.
LastErrorRecord& Record() {
  static LastErrorRecord r;
  return r;
}

// Kept per thread, like errno, so a socket failure in one session's thread can't show up in an
// error raised by another. A raise copies the value but does not reset it.
thread_local int32_t t_lastSocketError = 0;

// Returns an owned copy, so the result outlives the view it came from. The limit counts chars, and
// a text of exactly that length is kept whole.
std::string Cut(std::string_view s, size_t max) { return std::string(s.substr(0, std::min(s.size(), max))); }

// Turns an item number into text: 0 to 6 read the stored strings, the two system errors are
// printed as decimal numbers, and anything else gives an empty string. The caller must hold
// ErrorLock, as the record is passed by reference.
std::string ContextItemText(const LastErrorRecord& r, int item) {
  if (item >= 0 && item <= 6) return r.items[item];
  if (item == kContextOSError) return std::to_string(r.osError);
  if (item == kContextSocketError) return std::to_string(r.socketError);
  return std::string();
}

// Expands a row's message with the texts of the record. For KORVEL_KEYVIOL with index "ByName" and
// table "orders", the first "%s" takes the index and the second the table: Duplicate key found in
// the index 'ByName' of the table 'orders'.
std::string Format(const ErrorEntry* entry, const LastErrorRecord& r) {
  if (entry == nullptr || entry->message == nullptr) return kUnknownErrorText;
  std::string out;
  int next = 0;
  for (const char* p = entry->message; *p; ++p) {
    // Reading p[1] stays inside the string even on its last character, where it is the terminating
    // zero. A '%' not followed by 's' is copied as it stands.
    if (p[0] == '%' && p[1] == 's') {
      // The items array has three elements, so a fourth placeholder would get kNoItem rather than
      // read past its end.
      int item = next < 3 ? entry->items[next] : kNoItem;
      ++next;
      // The inserted text goes straight to the output and is not scanned again, so a table name
      // that itself contains "%s" appears literally and uses up no item.
      out += ContextItemText(r, item);
      // Steps over the 's'; the loop's own increment then moves past it, so it isn't copied to the
      // output.
      ++p;
    } else {
      out.push_back(*p);
    }
  }
  return Cut(Cut(out, kMaxShortString), kMaxMessageCopy);
}

}  // namespace

// The common end of the raise functions; it leaves by throwing. The record is process-wide, so
// after the throw another thread's raise may replace it: a handler that needs the details of its
// own error should take them from the exception, not from GetLastErrorCode or GetErrorContext.
void RaiseErrorWithContext(uint16_t code, std::string_view server, std::string_view user, std::string_view database,
                           std::string_view table, std::string_view field, std::string_view index,
                           std::string_view message) {
  // Both system errors are read before anything else, because locking or allocating strings
  // further down could change errno.
  int32_t osError = errno;
  int32_t socketError = t_lastSocketError;
  // The record is filled and the exception created under one hold of the lock, so no
  // other thread's raise can slip in between (the exception copies what it needs).
  std::unique_lock<std::recursive_mutex> guard(ErrorLock());
  LastErrorRecord& r = Record();
  // Starts from an empty record so that nothing from an earlier error survives in a later message.
  r = LastErrorRecord{};
  r.code = code;
  r.osError = osError;
  r.socketError = socketError;
  // The order here defines the item numbers, so it must follow the indexes of
  // LastErrorRecord::items, not the wording of the messages.
  std::string_view texts[7] = {server, user, database, table, field, index, message};
  for (int i = 0; i < 7; ++i) r.items[i] = Cut(texts[i], kMaxShortString);
  EKORVELEngineError error(code);
  // Unlocks once the exception exists, so the throw and its copy of the object happen without
  // holding up other threads.
  guard.unlock();
  throw error;
}

// Unpacks the context into the seven-text form. The compression code raises through here with an
// empty context, which is enough because its two messages have no placeholders.
void RaiseErrorWithContext(uint16_t code, const ErrorContext& c) {
  RaiseErrorWithContext(code, c.server, c.user, c.database, c.table, c.field, c.index, c.message);
}

// Leaves the other texts empty, so it suits codes whose message names just the table. With
// KORVEL_KEYVIOL and "orders" the message would read: Duplicate key found in the index '' of the
// table 'orders'.
void RaiseTableError(uint16_t code, std::string_view table) {
  RaiseErrorWithContext(code, "", "", "", table, "", "", "");
}

// For messages that name a field and its table. The arguments come table first, although the
// messages mostly mention the field first; the items of the row put them in order.
void RaiseFieldError(uint16_t code, std::string_view table, std::string_view field) {
  RaiseErrorWithContext(code, "", "", "", table, field, "", "");
}

// As RaiseFieldError, but the second name goes into the index slot; swapping the two helpers would
// leave the name blank in the message.
void RaiseIndexError(uint16_t code, std::string_view table, std::string_view index) {
  RaiseErrorWithContext(code, "", "", "", table, "", index, "");
}

// Combines the given code with the texts of the latest raise, whatever code that raise had, so the
// result is meaningful for the code just raised. The lock is held until formatting ends, which
// keeps all texts from one and the same raise.
std::string GetEngineErrorMessage(uint16_t code) {
  std::lock_guard<std::recursive_mutex> guard(ErrorLock());
  return Format(FindEntry(code), Record());
}

// Returns a copy, which stays valid after the lock is released and the record is overwritten.
// Items that were not given at the raise, and unknown item numbers, give an empty string.
std::string GetErrorContext(int item) {
  std::lock_guard<std::recursive_mutex> guard(ErrorLock());
  return ContextItemText(Record(), item);
}

uint16_t GetLastErrorCode() {
  std::lock_guard<std::recursive_mutex> guard(ErrorLock());
  return Record().code;
}

// Reads only the constant table and so needs no lock. It skips FindEntry because the name of
// KORVEL_OSUNKNOWN is the same in both releases. An unknown code gives an empty string.
std::string GetErrorCodeName(uint16_t code) {
  for (const ErrorEntry& e : kErrorTable) {
    if (e.code == code) return e.name;
  }
  return std::string();
}

// Empties the record for the whole process, not just for the calling thread. The per-thread socket
// error stays, and the next raise on that thread would record it again.
void ClearLastError() {
  std::lock_guard<std::recursive_mutex> guard(ErrorLock());
  Record() = LastErrorRecord{};
}

// Must be called on the thread that will raise, before the raise. The value holds until the next
// call, so passing 0 is the way to clear it.
void SetLastSocketError(int32_t code) { t_lastSocketError = code; }
int32_t LastSocketError() { return t_lastSocketError; }

}  // namespace korvel
