#pragma once
// Program-wide pointers of the information-management program: the four connections
// of its data module, set once at start and handed to every unit and module that
// works on the Access databases. A subsystem switch or a restore re-opens the same
// connection objects on other files.

namespace platform::access {
class TADOConnection;
}

namespace shell {

extern platform::access::TADOConnection* gSysConnection;       // TOVU_SYS.mdb, the system database
extern platform::access::TADOConnection* gDzConnection;        // TOVU_DZ.mdb, the code-table database
extern platform::access::TADOConnection* gDatConnection;       // the current subsystem database
extern platform::access::TADOConnection* gTemplateConnection;  // TOVU_TEMPLATE.mdb

}  // namespace shell
