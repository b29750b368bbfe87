#pragma once
// TSortRunFile: one sorted run of a table sort that does not fit in memory, kept in a
// ".TMP" file of the session's private directory (an in-memory file for an in-memory
// table) until the runs are merged back into the data file. The file is created for
// this process alone under a temporary name no one else uses, holds the run's record
// images as the data file would (enciphered for an encrypted table) and is deleted when
// the run goes, whatever happened meanwhile.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/TFileHandler.h"

namespace korvel {

class TSortRunFile {
 public:
  TSortRunFile(std::string_view folder, bool inMemory, int32_t recordSize);
  // Closes and deletes the file; never raises.
  ~TSortRunFile();
  TSortRunFile(const TSortRunFile&) = delete;
  TSortRunFile& operator=(const TSortRunFile&) = delete;

  // Writes the whole run, `count` record images, in one write.
  void WriteRun(const uint8_t* images, int32_t count);
  // Reads the next record image into `image`; false when every record has been read.
  // The images are read from the file a block of records at a time.
  bool ReadNext(uint8_t* image);

  const std::string& Path() const { return file_.Path; }
  int32_t Count() const { return count_; }

 private:
  TFileHandler file_;
  int32_t recordSize_;
  int32_t count_ = 0;
  // The 1-based number of the next record to read.
  int32_t next_ = 1;
  // Records read ahead: the images of records `bufferFirst_` on, `bufferCount_` of them.
  std::vector<uint8_t> buffer_;
  int32_t bufferFirst_ = 1;
  int32_t bufferCount_ = 0;
};

}  // namespace korvel
