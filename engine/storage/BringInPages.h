#pragma once
// Memory about to be filled at once (a large commit's buffers: a run of index pages
// copied for the journal, the old contents read for it, the journal segment): its
// pages are brought in by one call instead of one page fault each as they are first
// written. On the virtual machines measured, first writes into fresh memory took 25 to
// 35 µs a page one fault at a time, 10 to 20 µs a page all told after the call (the
// first write still costs the host's part); a commit of a few megabytes writes into a
// thousand fresh pages or more.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvel {

// Brings in the whole pages of [data, data + bytes), for writing. Short ranges are left
// alone (their memory is mostly in already), as is everything on kernels without the
// request.
void BringInPages(void* data, size_t bytes);

// Gives `buffer` room for `bytes` and brings in that room's pages when it is long; its
// contents and size stay as they are.
void ReserveBroughtIn(std::vector<uint8_t>& buffer, size_t bytes);

}  // namespace korvel
