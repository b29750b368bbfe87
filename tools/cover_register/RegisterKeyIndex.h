#pragma once
// The indexes of the registers in the working file. Every post of a register row asks
// whether another row has the same key; with the key index the answer reads the rows of
// that key instead of the whole register. Every load reads the register in order of
// 序号; with the order index the rows come in that order as they are read, without a
// sort of all of them (rows of the same 序号 still come in the order the table holds
// them, as the sort left them). They are indexes only: no table, column or row changes,
// and every statement returns what it returned before.

#include "tools/cover_register/VkqSchema.h"

namespace platform::access {
class TADOConnection;
}

namespace tools::cover_register {

// Makes the indexes of both registers that the file lacks; a file that holds them is
// not written. Raises the database layer's error when it cannot.
void AddRegisterIndexes(platform::access::TADOConnection& connection);

// The indexes of one register, for a file that may lack them (one made before the
// indexes were): where the file cannot take them (read-only, held by another program)
// the register works as before, only slower, so nothing is raised.
void TryAddRegisterIndexes(platform::access::TADOConnection& connection, RegisterKind kind);

}  // namespace tools::cover_register
