#pragma once
// The definitions the security object gives its three rights tables, which a group's
// stored streams are loaded into (a stream with its own definitions replaces them):
//   subsystem rights   Selected Boolean, NAME String 100, ANO String 2, SC String 1
//   data rights        fmode String 1, fcode String 6, fname String 40, RightNo Integer
//   record conditions  fXH Integer, fLOP String 4, fLeftBracket String 10, fFcode String 7,
//                      fCOP String 10, fValue1 String 40, fValue2 String 40,
//                      fRightBracket String 10
// Each replaces the table's field definitions; the table must be closed.

namespace platform {
class TMemTable;
}

namespace shell {

void DefineSubSysRights(platform::TMemTable& table);
void DefineDBRights(platform::TMemTable& table);
void DefineRcdRights(platform::TMemTable& table);

}  // namespace shell
