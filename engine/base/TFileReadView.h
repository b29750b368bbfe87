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
// The pages a read touches count towards the process's resident memory; after every
// kTouchBudget bytes of reads they are given back (the view stays), so that a view
// costs at most that much memory beside the system's own file cache.

#include <cstdint>

namespace korvel {

class TFileReadView {
 public:
  static constexpr int64_t kTouchBudget = 8 << 20;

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
  int64_t touched_ = 0;    // bytes of the pages touched since they were last given back
  bool refused_ = false;   // the system would not map the file
};

}  // namespace korvel
