#pragma once
// Tdm: the data module of the information-management program. It holds the four
// connections, each pointed at its Access file by the security object's connect step
// before it is first opened. The names do not follow the databases:
//   Connect_DAT       the system database TOVU_SYS.mdb        (gSysConnection)
//   Connect_SYS       the code-table database TOVU_DZ.mdb     (gDzConnection)
//   Connect_DZ        the current subsystem database          (gDatConnection)
//   Connect_TEMPLATE  the template database TOVU_TEMPLATE.mdb (gTemplateConnection)

#include "platform/access/TADOConnection.h"

namespace shell {

class Tdm {
 public:
  Tdm();
  Tdm(const Tdm&) = delete;
  Tdm& operator=(const Tdm&) = delete;

  platform::access::TADOConnection Connect_DAT;
  platform::access::TADOConnection Connect_SYS;
  platform::access::TADOConnection Connect_DZ;
  platform::access::TADOConnection Connect_TEMPLATE;
};

// The one data module, made by the program's start before the main window.
extern Tdm* dm;

}  // namespace shell
