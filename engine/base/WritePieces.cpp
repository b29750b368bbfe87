// OSWritePieces: a batch of positioned writes through one kernel queue of
// asynchronous requests per thread (io_setup), set up at a thread's first batch. The
// table files are written through the system's cache (never opened for direct
// transfers), and the kernel makes such a write in full while it takes the submission:
// nothing of a batch is left running once the call returns, so no request can hold a
// file, and its locks, past a killed process. The completions are taken from the
// queue's ring in this process's memory, without a second call. (Rings of submissions
// that must not wait are refused by the file systems that matter here for writes
// through the cache: every such write would come back to be written again.)
// A piece the queue did not finish (a short write, a write the kernel refused) is
// written again, with every piece after it, by positioned writes, so that pieces that
// overlap end as written in order; where the queue cannot be set up (a sandbox that
// refuses it, a system out of queues), every piece is a positioned write.

#include "engine/base/WritePieces.h"

#include <linux/aio_abi.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "engine/base/OSCalls.h"
#include "engine/base/ProcessForks.h"
#include "platform/files/WinFile.h"

namespace korvel {
namespace {

std::atomic<bool> batchesWanted{true};
// Set once the system refused a queue for good: no thread asks again.
std::atomic<bool> batchesRefused{false};

// The head of a queue's ring of completions, as the kernel lays it out at the queue's
// address; the completions follow it.
struct TCompletionRing {
  unsigned Id;
  unsigned Entries;
  unsigned Head;
  unsigned Tail;
  unsigned Magic;
  unsigned CompatFeatures;
  unsigned IncompatFeatures;
  unsigned HeaderLength;
};
constexpr unsigned kCompletionRingMagic = 0xa10a10a1;

// One thread's queue. A forked child's queue is the parent's, which the child cannot
// use: it sets up one of its own.
class TWriteQueue {
 public:
  static constexpr unsigned kEntries = kWriteBatchPieces;

  ~TWriteQueue() {
    if (context_ != 0 && owner_ == ProcessForks()) ::syscall(__NR_io_destroy, context_);
  }

  bool Ready() {
    if (context_ != 0 && owner_ == ProcessForks()) return true;
    context_ = 0;
    if (batchesRefused.load(std::memory_order_relaxed)) return false;
    aio_context_t context = 0;
    if (::syscall(__NR_io_setup, kEntries, &context) != 0) {
      if (SetupRefusedForGood(errno)) batchesRefused.store(true, std::memory_order_relaxed);
      return false;
    }
    context_ = context;
    owner_ = ProcessForks();
    return true;
  }

  // Writes up to kEntries pieces; a piece's result is what its write returned, -EAGAIN
  // where it was not taken.
  void Write(int fd, const TWritePiece* pieces, unsigned count, int64_t* results) {
    iocb requests[kEntries];
    iocb* list[kEntries];
    for (unsigned i = 0; i < count; ++i) {
      iocb& request = requests[i];
      std::memset(&request, 0, sizeof request);
      request.aio_lio_opcode = IOCB_CMD_PWRITE;
      request.aio_fildes = static_cast<uint32_t>(fd);
      request.aio_buf = reinterpret_cast<uint64_t>(pieces[i].Buffer);
      request.aio_nbytes = static_cast<uint64_t>(pieces[i].Count);
      request.aio_offset = pieces[i].Position;
      request.aio_data = i;
      list[i] = &request;
      results[i] = -EAGAIN;
    }
    CountFileSystemCall();
    long submitted = ::syscall(__NR_io_submit, context_, static_cast<long>(count), list);
    // Nothing taken (the first piece refused, the kernel short of requests): every piece
    // is written by positioned writes.
    if (submitted <= 0) return;
    unsigned done = TakeCompletions(results, count);
    while (done < static_cast<unsigned>(submitted)) {
      io_event events[kEntries];
      const long want = submitted - done;
      CountFileSystemCall();
      const long got = ::syscall(__NR_io_getevents, context_, want, want, events, nullptr);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        // The requests' fate is unknown: the queue goes with them (it is not used again
        // while they might still be running), and the pieces are written again.
        context_ = 0;
        return;
      }
      for (long e = 0; e < got; ++e) Note(events[e], results, count);
      done += static_cast<unsigned>(got);
    }
  }

 private:
  static void Note(const io_event& event, int64_t* results, unsigned count) {
    if (event.data < count) results[event.data] = event.res;
  }

  // The completions already in the ring, taken without a call of the system; how many.
  unsigned TakeCompletions(int64_t* results, unsigned count) {
    auto* ring = reinterpret_cast<TCompletionRing*>(context_);
    if (ring->Magic != kCompletionRingMagic || ring->IncompatFeatures != 0 || ring->Entries == 0) return 0;
    const auto* events = reinterpret_cast<const io_event*>(reinterpret_cast<const uint8_t*>(ring) + ring->HeaderLength);
    unsigned head = __atomic_load_n(&ring->Head, __ATOMIC_RELAXED);
    const unsigned tail = __atomic_load_n(&ring->Tail, __ATOMIC_ACQUIRE);
    unsigned taken = 0;
    for (; head != tail; head = (head + 1) % ring->Entries, ++taken) Note(events[head], results, count);
    __atomic_store_n(&ring->Head, head, __ATOMIC_RELEASE);
    return taken;
  }

  aio_context_t context_ = 0;
  uint32_t owner_ = 0;  // the fork count when it was set up
};

thread_local TWriteQueue writeQueue;

bool WritePiece(int32_t handle, const TWritePiece& piece) {
  return OSWriteAt(handle, piece.Position, piece.Buffer, piece.Count) == piece.Count;
}

}  // namespace

void UseWriteBatches(bool use) { batchesWanted.store(use, std::memory_order_relaxed); }

bool OSWritePieces(int32_t handle, std::span<const TWritePiece> pieces) {
  const int fd = platform::WinFileDescriptor(handle);
  if (fd < 0) return false;
  const bool batches = pieces.size() > 1 && batchesWanted.load(std::memory_order_relaxed);
  size_t next = 0;
  while (batches && next < pieces.size() && writeQueue.Ready()) {
    const unsigned count = static_cast<unsigned>(std::min<size_t>(pieces.size() - next, TWriteQueue::kEntries));
    int64_t results[TWriteQueue::kEntries];
    writeQueue.Write(fd, &pieces[next], count, results);
    unsigned whole = 0;
    while (whole < count && results[whole] == pieces[next + whole].Count) ++whole;
    next += whole;
    // From the first piece not written whole on, positioned writes.
    if (whole < count) break;
  }
  for (; next < pieces.size(); ++next) {
    if (!WritePiece(handle, pieces[next])) return false;
  }
  return true;
}

}  // namespace korvel
