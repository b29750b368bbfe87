#pragma once
// The index of a register's duplicate rule in the working file. Every post of a
// register row asks whether another row has the same key; with the index the answer
// reads the rows of that key instead of the whole register. It is an index only: no
// table, column or row changes, and every statement returns what it returned before.

#include "tools/cover_register/VkqSchema.h"

namespace platform::access {
class TADOConnection;
}

namespace tools {

// Makes the indexes of both registers' key columns that the file lacks; a file that
// holds them is not written. Raises the database layer's error when it cannot.
void AddRegisterKeyIndexes(platform::access::TADOConnection& connection);

// The index of one register, for a file that may lack it (one made before the indexes
// were): where the file cannot take it (read-only, held by another program) the
// register works as before, only slower, so nothing is raised.
void TryAddRegisterKeyIndex(platform::access::TADOConnection& connection, RegisterKind kind);

}  // namespace tools
