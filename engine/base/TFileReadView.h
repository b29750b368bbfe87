#pragma once
// TFileReadView: a read-only mapping of a system file that this process holds alone,
// so that the reads of records, index pages and blob blocks copy from memory instead
// of making a system call each.
//
// A mapped byte beyond the file's end stops the process (SIGBUS) when touched, so the
// view is kept to what the file is known to hold: its size when the view was made,
// grown only by what this process wrote since. That knowledge holds only while nobody
// else can change the file's length, so the owner uses a view only for a file opened
// with no sharing (no other process can open it), and tells it of every write (Wrote)
// and before every change of the length (Cutting). A read the view does not cover (a
// header that claims more than the file holds, a file grown by less than an eighth
// since it was mapped) answers false, and the owner reads from the file as before.
//
// Every page of the view that a read touches counts towards the process's resident
// memory, and the system maps whole runs of the file's cached pages (about half a
// megabyte a touch over a file written in large writes) around a touched one, whatever
// access pattern the view is advised of (random, no huge pages): a view over a large
// file read here and there soon costs the whole file in memory. Giving the touched
// runs back once past a bound does not pay for reads scattered over the file: each
// touch after a give-back maps its run again, at several times the cost of the
// positioned read it replaces (measured 5-9 us a read against 0.5-1 us over a 14 MB
// file held to 4-8 MB). So only a file of at most kLargestView bytes is mapped; a
// larger one is read by positioned reads, as the view would cost more memory than
// its reads save in calls.

#include <cstdint>

namespace korvel {

class TFileReadView {
 public:
  static constexpr int64_t kLargestView = 4 << 20;

  TFileReadView() = default;
  ~TFileReadView() { Unmap(); }
  TFileReadView(const TFileReadView&) = delete;
  TFileReadView& operator=(const TFileReadView&) = delete;

  // Copies `count` bytes at `position` of the file open as `handle` into `buffer`
  // when the file holds them all; false when the caller must read them from the file.
  bool Read(int32_t handle, int64_t position, void* buffer, int32_t count);
  // This process wrote the file up to `end`.
  void Wrote(int64_t end);
  // This process is about to set the file's length: the view goes, and the size is
  // asked again when the next read needs it.
  void Cutting();
  void Unmap();

  // For tests: the bytes mapped now.
  int64_t MappedLength() const { return length_; }

 private:
  // The view covers the file up to `end`, mapped again when the file grew enough.
  bool Covers(int32_t handle, int64_t end);

  const uint8_t* view_ = nullptr;
  int64_t length_ = 0;
  int64_t fileSize_ = -1;  // what the file holds at least; -1 while unknown
  bool refused_ = false;   // the system would not map the file
};

}  // namespace korvel
