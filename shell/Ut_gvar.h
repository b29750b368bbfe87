#pragma once
// Program-wide pointers of the information-management program, set once at start by
// the main window and handed to every unit and module that needs them: the security
// object, the global-variant object with its log query, and the four connections of the
// data module. A subsystem switch or a restore re-opens the same connection objects on
// other files. They are not reset when the objects are deleted at the end.

namespace platform::access {
class TADOConnection;
class TADOQuery;
}  // namespace platform::access

namespace shell {

class CSecurity;
class CGlobalVariant;

extern CSecurity* gSecurity;
extern CGlobalVariant* gGlobalVariant;
extern platform::access::TADOQuery* gLogQuery;                 // the operation log's query
extern platform::access::TADOConnection* gSysConnection;       // TOVU_SYS.mdb, the system database
extern platform::access::TADOConnection* gDzConnection;        // TOVU_DZ.mdb, the code-table database
extern platform::access::TADOConnection* gDatConnection;       // the current subsystem database
extern platform::access::TADOConnection* gTemplateConnection;  // TOVU_TEMPLATE.mdb

}  // namespace shell
