#pragma once
// CarriedFileSwap: the carried files put into an installation folder so that a
// failure, or a process killed at any step, leaves either every old file or every new
// one, never a mix:
// 1. each carried file is written to a new name in the folder (created exclusively,
//    with its mode), flushed, read back and checked against its recorded size and
//    digest;
// 2. the swap list (the targets, and whether each existed) is written aside, flushed
//    and renamed into place;
// 3. each existing target is renamed to its backup name and the new file renamed to
//    the target's name (a link is replaced, never written through);
// 4. the list is renamed to the commit mark; then the backups and the old main
//    program are deleted, and the mark.
// A failure before the commit mark puts the backups back in reverse order and deletes
// the new files. Recover, run before a new update, does the same for a list a killed
// run left, finishes a committed swap, and removes new files of a run killed before
// its list.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "updater/CarriedFiles.h"

namespace updater {

// ExtractResourceToFile: writes the carried file to the new file at `linuxPath` and
// checks what was written; false (reason in errno) on any failure, a partial file
// then deleted.
bool ExtractResourceToFile(const CarriedFile& file, const std::string& linuxPath);

class CarriedFileSwap {
 public:
  // `folder`: the installation folder (Windows form, no trailing "\").
  CarriedFileSwap(std::string folder, const std::vector<CarriedFile>& files);

  struct Outcome {
    bool done = false;
    std::string failedFile;  // Windows form: the target whose file step failed
  };
  // Steps 1 to 4; `beforeFile` is told each file as its writing starts.
  Outcome Run(const std::function<void(const CarriedFile&)>& beforeFile);
  // What an earlier run left (see above); false when the folder still holds a swap
  // list that could not be undone.
  bool Recover();

  // Told after every step that changes the folder: tests end the process there.
  std::function<void()> onFileStep;

 private:
  struct Entry {
    std::string target;  // Linux path of the target
    bool existed = false;
  };
  std::string Path(const std::string& name) const;
  std::string NewName(size_t i) const;
  std::string BackupName(size_t i) const;
  std::string TargetPath(size_t i) const;
  std::string WinTarget(size_t i) const;
  void Told() const;
  // Tells a step that happened; returns `done`.
  bool Changed(bool done) const;
  bool WriteList(const std::vector<Entry>& entries);
  // The entries of a list written by WriteList; nothing when it cannot be read or
  // holds a line WriteList never writes.
  std::optional<std::vector<Entry>> ReadList(const std::string& path) const;
  // Puts the backups of the first `count` entries back, last first, and deletes the
  // new files; true when every old file is in place again.
  bool Restore(const std::vector<Entry>& entries, size_t count);
  // Deletes the backups and the old main program, then the commit mark.
  void Finish(size_t count);
  void DeleteNewFiles();

  std::string folder_;      // Windows form
  std::string linuxFolder_;
  const std::vector<CarriedFile>& files_;
};

}  // namespace updater
