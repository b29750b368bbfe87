#pragma once
// Engine errors: the fixed table of engine error codes with their names and message
// templates, the process-wide last-error record with its context items, and the
// raise operation through which every engine failure leaves the engine.

#include <cstdint>
#include <string>
#include <string_view>

namespace korvel {

enum EngineErrorCode : uint16_t {
  KORVEL_NONE = 0,
  KORVEL_BOF = 8705,
  KORVEL_EOF = 8706,
  KORVEL_KEYORRECDELETED = 8708,
  KORVEL_NOCURRREC = 8709,
  KORVEL_RECNOTFOUND = 8710,
  KORVEL_ENDOFBLOB = 8711,
  KORVEL_HEADERCORRUPT = 8961,
  KORVEL_FILECORRUPT = 8962,
  KORVEL_MEMOCORRUPT = 8963,
  KORVEL_INDEXCORRUPT = 8965,
  KORVEL_READERR = 9217,
  KORVEL_WRITEERR = 9218,
  KORVEL_FILEDELETEFAIL = 9220,
  KORVEL_FILENOACCESS = 9221,
  KORVEL_RECTOOBIG = 9477,
  KORVEL_TABLEFULL = 9479,
  KORVEL_INTERNALLIMIT = 9482,
  KORVEL_INDEXLIMIT = 9487,
  KORVEL_FLDLIMIT = 9492,
  KORVEL_OPENBLOBLIMIT = 9494,
  KORVEL_BLOBLIMIT = 9498,
  KORVEL_KEYVIOL = 9729,
  KORVEL_MINVALERR = 9730,
  KORVEL_MAXVALERR = 9731,
  KORVEL_REQDERR = 9732,
  KORVEL_OUTOFRANGE = 9985,
  KORVEL_PRIMARYKEYREDEFINE = 9993,
  KORVEL_INVALIDBLOBOFFSET = 9998,
  KORVEL_INVALIDFLDTYPE = 10000,
  KORVEL_INVALIDVCHKSTRUCT = 10006,
  KORVEL_INDEXNAMEREQUIRED = 10010,
  KORVEL_INVALIDPASSWORD = 10015,
  KORVEL_INVALIDINDEXNAME = 10022,
  KORVEL_INVALIDIDXDESC = 10023,
  KORVEL_INVALIDKEY = 10026,
  KORVEL_INDEXEXISTS = 10027,
  KORVEL_INVALIDBLOBLEN = 10029,
  KORVEL_INVALIDBLOBHANDLE = 10030,
  KORVEL_TABLEOPEN = 10031,
  KORVEL_INVALIDFIELDNAME = 10038,
  KORVEL_NOSUCHFILTER = 10050,
  KORVEL_INVALIDFILTER = 10051,
  KORVEL_INVALIDINDEXDELETE = 10055,
  KORVEL_LOCKED = 10241,
  KORVEL_UNLOCKFAILED = 10242,
  KORVEL_LOCKTIMEOUT = 10249,
  KORVEL_NEEDEXCLACCESS = 10253,
  KORVEL_RECLOCKFAILED = 10258,
  KORVEL_NOTSUFFTABLERIGHTS = 10498,
  KORVEL_NOTABLOB = 10753,
  KORVEL_NOTINITIALIZED = 10758,
  KORVEL_OSENOENT = 11010,
  KORVEL_OSEMFILE = 11012,
  KORVEL_OSEACCES = 11013,
  KORVEL_OSEBADF = 11014,
  KORVEL_OSENOMEM = 11016,
  KORVEL_OSEINVMEM = 11017,
  KORVEL_OSENODEV = 11023,
  KORVEL_OSENOTSAM = 11025,
  KORVEL_OSUNKNOWN = 11047,
  KORVEL_REMOTECOMMLOST = 11276,
  KORVEL_REMOTEUNKNOWN = 11279,
  KORVEL_REMOTECONNECT = 11280,
  KORVEL_REMOTENOLOGIN = 11281,
  KORVEL_REMOTEMAXCONNECT = 11282,
  KORVEL_REMOTEADDRESSBLOCK = 11283,
  KORVEL_REMOTECALLBACK = 11284,
  KORVEL_REMOTECALLBACKERR = 11285,
  KORVEL_REMOTEVERSION = 11286,
  KORVEL_REMOTEINVLOGIN = 11287,
  KORVEL_REMOTENOTAUTH = 11288,
  KORVEL_REMOTENOTADMIN = 11289,
  KORVEL_REMOTEINVUSER = 11290,
  KORVEL_REMOTENOUSER = 11291,
  KORVEL_REMOTEDUPUSER = 11292,
  KORVEL_REMOTEINVDB = 11293,
  KORVEL_REMOTENODB = 11294,
  KORVEL_REMOTEDUPDB = 11295,
  KORVEL_REMOTEINVDBUSER = 11296,
  KORVEL_REMOTENODBUSER = 11297,
  KORVEL_REMOTEDUPDBUSER = 11298,
  KORVEL_REMOTEINVREQUEST = 11299,
  KORVEL_IMPORTERROR = 11300,
  KORVEL_EXPORTERROR = 11301,
  KORVEL_SQLPARSE = 11949,
  KORVEL_OLDVERSION = 12035,
  KORVEL_SEARCHCOLREQD = 12292,
  KORVEL_TABLEEXISTS = 13060,
  KORVEL_COMPRESS = 15001,
  KORVEL_UNCOMPRESS = 15002,
  KORVEL_CANNOTLOADLDDRV = 15878,
};

// Context item numbers of the last-error record.
enum ErrorContextItem : int {
  kContextServer = 0,
  kContextUser = 1,
  kContextDatabase = 2,
  kContextTable = 3,
  kContextField = 4,
  kContextIndex = 5,
  kContextMessage = 6,
  kContextOSError = 7,
  kContextSocketError = 8,
};

// The context a failing layer has; empty where not known.
struct ErrorContext {
  std::string_view server, user, database, table, field, index, message;
};

// Clears the last-error record, stores the code, the OS and socket error codes of
// this moment and the seven context strings (each cut to 255 bytes), and raises
// EKORVELEngineError. Never returns.
[[noreturn]] void RaiseErrorWithContext(uint16_t code, std::string_view server, std::string_view user,
                                        std::string_view database, std::string_view table,
                                        std::string_view field, std::string_view index,
                                        std::string_view message);
[[noreturn]] void RaiseErrorWithContext(uint16_t code, const ErrorContext& context);

// Shorthands for the common contexts.
[[noreturn]] void RaiseTableError(uint16_t code, std::string_view table);
[[noreturn]] void RaiseFieldError(uint16_t code, std::string_view table, std::string_view field);
[[noreturn]] void RaiseIndexError(uint16_t code, std::string_view table, std::string_view index);

// The formatted message of `code` filled with the stored context items, at most 254 bytes.
std::string GetEngineErrorMessage(uint16_t code);
// Item 0..6 as stored, 7 and 8 as decimal text, "" for any other number.
std::string GetErrorContext(int item);
uint16_t GetLastErrorCode();
// The code's name ("KORVEL_EOF"), "" for a code not in the table.
std::string GetErrorCodeName(uint16_t code);
// Empties the last-error record (code 0, numbers 0, texts empty).
void ClearLastError();

// The socket layer's last error code, which a raise records beside the OS error code.
void SetLastSocketError(int32_t code);
int32_t LastSocketError();

}  // namespace korvel
