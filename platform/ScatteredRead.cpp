#include "platform/ScatteredRead.h"

#include <linux/io_uring.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// Reads what is left of one range after `done` bytes arrived, by positioned reads.
int64_t ReadRest(int fd, const TScatteredRead& read, int64_t done) {
  auto* bytes = static_cast<uint8_t*>(read.Buffer);
  while (done < static_cast<int64_t>(read.Count)) {
    const ssize_t n = ::pread(fd, bytes + done, read.Count - static_cast<size_t>(done), read.Offset + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

// One submission ring per thread, made at its first batch. A ring made before a fork
// is the parent's (the child shares its memory): the child makes its own.
class TReadRing {
 public:
  static constexpr unsigned kEntries = 64;

  ~TReadRing() { Release(); }

  bool Usable() {
    if (ring_ >= 0 && owner_ == ::getpid()) return true;
    if (refused_) return false;
    Forget();
    refused_ = !Make();
    return !refused_;
  }

  // Reads reads[0..count) (count at most kEntries); a range the ring gave back short
  // or refused is read again by positioned reads.
  void Read(int fd, TScatteredRead* reads, unsigned count) {
    unsigned tail = *sqTail_;
    for (unsigned i = 0; i < count; ++i) {
      const unsigned index = tail & *sqMask_;
      io_uring_sqe& sqe = sqes_[index];
      std::memset(&sqe, 0, sizeof sqe);
      sqe.opcode = IORING_OP_READ;
      sqe.fd = fd;
      sqe.addr = reinterpret_cast<uint64_t>(reads[i].Buffer);
      sqe.len = reads[i].Count;
      sqe.off = static_cast<uint64_t>(reads[i].Offset);
      sqe.user_data = i;
      sqArray_[index] = index;
      reads[i].Result = -2;  // not completed yet
      ++tail;
    }
    __atomic_store_n(sqTail_, tail, __ATOMIC_RELEASE);
    unsigned submitted = 0;
    unsigned completed = 0;
    bool failed = false;
    while (completed < count && !failed) {
      const long entered =
          ::syscall(__NR_io_uring_enter, ring_, count - submitted, 1, IORING_ENTER_GETEVENTS, nullptr, 0);
      if (entered > 0) submitted += static_cast<unsigned>(entered);
      failed = entered < 0 && errno != EINTR && errno != EAGAIN && errno != EBUSY;
      completed += Reap(reads, count);
    }
    if (failed) Settle(reads, count, submitted, completed);
    // A range the ring gave back short, failed or never read is read by positioned reads.
    for (unsigned i = 0; i < count; ++i) {
      const int64_t got = reads[i].Result;
      if (got < static_cast<int64_t>(reads[i].Count)) reads[i].Result = ReadRest(fd, reads[i], got < 0 ? 0 : got);
    }
  }

 private:
  unsigned Reap(TScatteredRead* reads, unsigned count) {
    unsigned head = *cqHead_;
    const unsigned tail = __atomic_load_n(cqTail_, __ATOMIC_ACQUIRE);
    unsigned reaped = 0;
    for (; head != tail; ++head) {
      const io_uring_cqe& cqe = cqes_[head & *cqMask_];
      if (cqe.user_data < count) {
        reads[cqe.user_data].Result = cqe.res < 0 ? -1 : cqe.res;
        ++reaped;
      }
    }
    __atomic_store_n(cqHead_, head, __ATOMIC_RELEASE);
    return reaped;
  }

  // After a failed call: the reads handed over are waited for, so that no buffer is
  // written after the batch returns, and those never handed over are taken back.
  void Settle(TScatteredRead* reads, unsigned count, unsigned submitted, unsigned completed) {
    while (completed < submitted) {
      if (::syscall(__NR_io_uring_enter, ring_, 0, 1, IORING_ENTER_GETEVENTS, nullptr, 0) < 0 && errno != EINTR &&
          errno != EAGAIN && errno != EBUSY) {
        break;
      }
      completed += Reap(reads, count);
    }
    __atomic_store_n(sqTail_, __atomic_load_n(sqHead_, __ATOMIC_ACQUIRE), __ATOMIC_RELEASE);
  }

  bool Make() {
    io_uring_params params{};
    const long ring = ::syscall(__NR_io_uring_setup, kEntries, &params);
    if (ring < 0) return false;
    ring_ = static_cast<int>(ring);
    owner_ = ::getpid();
    sqLength_ = params.sq_off.array + params.sq_entries * sizeof(unsigned);
    cqLength_ = params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe);
    sqesLength_ = params.sq_entries * sizeof(io_uring_sqe);
    sq_ = Map(sqLength_, IORING_OFF_SQ_RING);
    cq_ = Map(cqLength_, IORING_OFF_CQ_RING);
    void* sqes = Map(sqesLength_, IORING_OFF_SQES);
    if (sq_ == nullptr || cq_ == nullptr || sqes == nullptr) {
      if (sqes != nullptr) ::munmap(sqes, sqesLength_);
      Release();
      return false;
    }
    auto* sq = static_cast<uint8_t*>(sq_);
    auto* cq = static_cast<uint8_t*>(cq_);
    sqHead_ = reinterpret_cast<unsigned*>(sq + params.sq_off.head);
    sqTail_ = reinterpret_cast<unsigned*>(sq + params.sq_off.tail);
    sqMask_ = reinterpret_cast<unsigned*>(sq + params.sq_off.ring_mask);
    sqArray_ = reinterpret_cast<unsigned*>(sq + params.sq_off.array);
    cqHead_ = reinterpret_cast<unsigned*>(cq + params.cq_off.head);
    cqTail_ = reinterpret_cast<unsigned*>(cq + params.cq_off.tail);
    cqMask_ = reinterpret_cast<unsigned*>(cq + params.cq_off.ring_mask);
    cqes_ = reinterpret_cast<io_uring_cqe*>(cq + params.cq_off.cqes);
    sqes_ = static_cast<io_uring_sqe*>(sqes);
    return true;
  }

  void* Map(size_t length, uint64_t offset) const {
    void* mapped = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, ring_,
                          static_cast<off_t>(offset));
    return mapped == MAP_FAILED ? nullptr : mapped;
  }

  void Release() {
    if (sqes_ != nullptr) ::munmap(sqes_, sqesLength_);
    if (cq_ != nullptr) ::munmap(cq_, cqLength_);
    if (sq_ != nullptr) ::munmap(sq_, sqLength_);
    if (ring_ >= 0) ::close(ring_);
    Forget();
  }

  // The parent's ring after a fork: left to the parent, its memory unmapped here.
  void Forget() {
    if (ring_ >= 0 && owner_ != ::getpid()) {
      if (sqes_ != nullptr) ::munmap(sqes_, sqesLength_);
      if (cq_ != nullptr) ::munmap(cq_, cqLength_);
      if (sq_ != nullptr) ::munmap(sq_, sqLength_);
      ::close(ring_);
    }
    ring_ = -1;
    sq_ = cq_ = nullptr;
    sqes_ = nullptr;
  }

  int ring_ = -1;
  pid_t owner_ = 0;
  bool refused_ = false;
  void* sq_ = nullptr;
  void* cq_ = nullptr;
  io_uring_sqe* sqes_ = nullptr;
  size_t sqLength_ = 0, cqLength_ = 0, sqesLength_ = 0;
  unsigned *sqHead_ = nullptr, *sqTail_ = nullptr, *sqMask_ = nullptr, *sqArray_ = nullptr;
  unsigned *cqHead_ = nullptr, *cqTail_ = nullptr, *cqMask_ = nullptr;
  io_uring_cqe* cqes_ = nullptr;
};

}  // namespace

bool ReadScattered(int fd, TScatteredRead* reads, size_t count) {
  thread_local TReadRing ring;
  size_t done = 0;
  while (done < count && ring.Usable()) {
    const unsigned part = static_cast<unsigned>(std::min<size_t>(count - done, TReadRing::kEntries));
    ring.Read(fd, reads + done, part);
    done += part;
  }
  for (; done < count; ++done) reads[done].Result = ReadRest(fd, reads[done], 0);
  bool all = true;
  for (size_t i = 0; i < count; ++i) all = all && reads[i].Result >= 0;
  return all;
}

}  // namespace platform
