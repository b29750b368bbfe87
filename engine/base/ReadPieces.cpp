// OSReadPieces, OSReadPiecesOfFiles: a batch of positioned reads through one io_uring submission queue per
// thread, set up at a thread's first batch. The kernel serves a read of cached file
// pages at once while it takes the submission, so a batch costs one call instead of
// one a piece. A piece the ring did not finish (a short read before the file's end, a
// read the file system or the kernel refused) is finished by positioned reads; where
// the ring cannot be set up (an older kernel, a sandbox that refuses it), every piece
// is a positioned read.

#include "engine/base/ReadPieces.h"

#include <linux/fs.h>
#include <linux/io_uring.h>
#include <sys/mman.h>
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
// Set once the system refused a ring: no thread asks again.
std::atomic<bool> batchesRefused{false};

// The files of a batch's pieces: one for all, or one a piece; the system's handle
// (for positioned reads) and descriptor (for the ring) of each.
class TPieceFiles {
 public:
  TPieceFiles(std::span<const int32_t> handles, std::span<const int> descriptors)
      : handles_(handles), descriptors_(descriptors) {}
  int32_t Handle(size_t piece) const { return handles_[handles_.size() == 1 ? 0 : piece]; }
  int Descriptor(size_t piece) const { return descriptors_[descriptors_.size() == 1 ? 0 : piece]; }

 private:
  std::span<const int32_t> handles_;
  std::span<const int> descriptors_;
};

// One thread's ring. A forked child inherits the parent's mapping of it, which the
// two processes would then share: the child sets up a ring of its own.
class TReadRing {
 public:
  static constexpr unsigned kEntries = kReadBatchPieces;

  ~TReadRing() { Release(); }

  bool Ready() {
    if (fd_ >= 0 && owner_ == ProcessForks()) return true;
    Release();
    if (batchesRefused.load(std::memory_order_relaxed)) return false;
    const int error = Setup();
    if (error == 0) return true;
    // Where the failure passes, only this batch goes without the ring.
    Release();
    if (SetupRefusedForGood(error)) batchesRefused.store(true, std::memory_order_relaxed);
    return false;
  }

  // Reads up to kEntries pieces, the first of them piece `first` of `files`; results[i]
  // is what piece i's read returned, -EAGAIN where it was not taken. False when the
  // submission itself failed.
  bool Read(const TPieceFiles& files, size_t first, TReadPiece* pieces, unsigned count, int* results) {
    unsigned tail = *sqTail_;
    for (unsigned i = 0; i < count; ++i) {
      const unsigned index = tail & *sqMask_;
      io_uring_sqe& sqe = sqes_[index];
      std::memset(&sqe, 0, sizeof sqe);
      sqe.opcode = IORING_OP_READ;
      sqe.fd = files.Descriptor(first + i);
      sqe.off = static_cast<uint64_t>(pieces[i].Position);
      sqe.addr = reinterpret_cast<uint64_t>(pieces[i].Buffer);
      sqe.len = static_cast<uint32_t>(pieces[i].Count);
      // Never handed to the kernel's workers: a worker's hold on the file (and with it
      // the file's locks) could outlast this process when it is killed. A piece the
      // kernel cannot read at once (its pages not cached) comes back EAGAIN, and one of a
      // file system that takes no such reads (tmpfs, network shares) comes back refused;
      // either is read by a positioned read.
      sqe.rw_flags = RWF_NOWAIT;
      sqe.user_data = i;
      sqArray_[index] = index;
      results[i] = -EAGAIN;
      ++tail;
    }
    __atomic_store_n(sqTail_, tail, __ATOMIC_RELEASE);
    unsigned done = 0;
    unsigned toSubmit = count;
    while (done < count) {
      CountFileSystemCall();
      const long entered = ::syscall(__NR_io_uring_enter, fd_, toSubmit, count - done, IORING_ENTER_GETEVENTS,
                                     nullptr, 0);
      if (entered < 0 && errno != EINTR) {
        // The ring goes, with whatever it still held; the caller reads the pieces
        // again by positioned reads.
        Release();
        return false;
      }
      if (entered > 0) toSubmit -= std::min<unsigned>(toSubmit, static_cast<unsigned>(entered));
      unsigned head = *cqHead_;
      const unsigned end = __atomic_load_n(cqTail_, __ATOMIC_ACQUIRE);
      for (; head != end; ++head) {
        const io_uring_cqe& cqe = cqes_[head & *cqMask_];
        if (cqe.user_data < count) results[cqe.user_data] = cqe.res;
        ++done;
      }
      __atomic_store_n(cqHead_, head, __ATOMIC_RELEASE);
    }
    return true;
  }

 private:
  // 0, or the errno of the failure (EINVAL where the kernel's rings lack what this one
  // needs).
  int Setup() {
    io_uring_params params;
    std::memset(&params, 0, sizeof params);
    const long fd = ::syscall(__NR_io_uring_setup, kEntries, &params);
    if (fd < 0) return errno;
    fd_ = static_cast<int>(fd);
    owner_ = ProcessForks();
    if (!(params.features & IORING_FEAT_SINGLE_MMAP) || params.sq_entries < kEntries) return EINVAL;
    ringBytes_ = std::max<size_t>(params.sq_off.array + params.sq_entries * sizeof(unsigned),
                                  params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe));
    void* ring = ::mmap(nullptr, ringBytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd_,
                        IORING_OFF_SQ_RING);
    if (ring == MAP_FAILED) return errno;
    ring_ = static_cast<uint8_t*>(ring);
    sqeBytes_ = params.sq_entries * sizeof(io_uring_sqe);
    void* sqes = ::mmap(nullptr, sqeBytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd_, IORING_OFF_SQES);
    if (sqes == MAP_FAILED) return errno;
    sqes_ = static_cast<io_uring_sqe*>(sqes);
    sqTail_ = reinterpret_cast<unsigned*>(ring_ + params.sq_off.tail);
    sqMask_ = reinterpret_cast<unsigned*>(ring_ + params.sq_off.ring_mask);
    sqArray_ = reinterpret_cast<unsigned*>(ring_ + params.sq_off.array);
    cqHead_ = reinterpret_cast<unsigned*>(ring_ + params.cq_off.head);
    cqTail_ = reinterpret_cast<unsigned*>(ring_ + params.cq_off.tail);
    cqMask_ = reinterpret_cast<unsigned*>(ring_ + params.cq_off.ring_mask);
    cqes_ = reinterpret_cast<io_uring_cqe*>(ring_ + params.cq_off.cqes);
    return 0;
  }

  void Release() {
    if (sqes_) ::munmap(sqes_, sqeBytes_);
    if (ring_) ::munmap(ring_, ringBytes_);
    if (fd_ >= 0) ::close(fd_);
    sqes_ = nullptr;
    ring_ = nullptr;
    fd_ = -1;
  }

  int fd_ = -1;
  uint32_t owner_ = 0;  // the fork count when it was set up
  uint8_t* ring_ = nullptr;
  size_t ringBytes_ = 0;
  io_uring_sqe* sqes_ = nullptr;
  size_t sqeBytes_ = 0;
  unsigned* sqTail_ = nullptr;
  unsigned* sqMask_ = nullptr;
  unsigned* sqArray_ = nullptr;
  unsigned* cqHead_ = nullptr;
  unsigned* cqTail_ = nullptr;
  unsigned* cqMask_ = nullptr;
  io_uring_cqe* cqes_ = nullptr;
};

thread_local TReadRing readRing;

// The rest of a piece from `from` on, by positioned reads (short only at the end).
bool FinishPiece(int32_t handle, TReadPiece& piece, int32_t from) {
  const int32_t got = OSReadAt(handle, piece.Position + from, piece.Buffer + from, piece.Count - from);
  if (got < 0) return false;
  piece.Arrived = from + got;
  return true;
}

bool ReadPiecesOf(const TPieceFiles& files, std::span<TReadPiece> pieces) {
  const bool batches = pieces.size() > 1 && batchesWanted.load(std::memory_order_relaxed) && readRing.Ready();
  size_t next = 0;
  while (batches && next < pieces.size()) {
    const unsigned count = static_cast<unsigned>(std::min<size_t>(pieces.size() - next, TReadRing::kEntries));
    int results[TReadRing::kEntries];
    if (!readRing.Read(files, next, &pieces[next], count, results)) break;
    for (unsigned i = 0; i < count; ++i) {
      TReadPiece& piece = pieces[next + i];
      const int result = results[i];
      if (result == piece.Count) {
        piece.Arrived = result;
      } else if (!FinishPiece(files.Handle(next + i), piece, std::max(result, 0))) {
        // A short read is the file's end, and a refused one a failure, only when a
        // positioned read finds it so: a file system that takes no reads that must not
        // wait refuses every piece of the batch.
        return false;
      }
    }
    next += count;
  }
  for (; next < pieces.size(); ++next) {
    if (!FinishPiece(files.Handle(next), pieces[next], 0)) return false;
  }
  return true;
}

}  // namespace

void UseReadBatches(bool use) { batchesWanted.store(use, std::memory_order_relaxed); }

bool OSReadPieces(int32_t handle, std::span<TReadPiece> pieces) {
  const int fd = platform::WinFileDescriptor(handle);
  if (fd < 0) return false;
  return ReadPiecesOf(TPieceFiles({&handle, 1}, {&fd, 1}), pieces);
}

bool OSReadPiecesOfFiles(std::span<const int32_t> handles, std::span<TReadPiece> pieces) {
  if (handles.size() != pieces.size() || pieces.size() > kReadBatchPieces) return false;
  int fds[kReadBatchPieces];
  for (size_t i = 0; i < handles.size(); ++i) {
    fds[i] = platform::WinFileDescriptor(handles[i]);
    if (fds[i] < 0) return false;
  }
  return ReadPiecesOf(TPieceFiles(handles, {fds, handles.size()}), pieces);
}

}  // namespace korvel
