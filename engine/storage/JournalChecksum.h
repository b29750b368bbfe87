#pragma once
// The CRC-32 that guards each segment of the rollback journal (TTableJournal.h): the
// zlib checksum, bit for bit, since other processes check what this one wrote. On a
// processor with carry-less multiplication the long middle of a segment is folded
// sixteen bytes at a time, which takes a small part of the time the table-driven
// checksum does; the rest goes through zlib.

#include <cstdint>
#include <span>

namespace korvel {

uint32_t JournalChecksum(std::span<const uint8_t> bytes);

}  // namespace korvel
