/*
 * Reads single parts of a zip package into memory and writes whole packages, both through libzip.
 * A ZipReader holds its archive open from construction to destruction, and Part looks up, measures
 * and unpacks on each call. WriteZip fills an archive at the temporary path it is handed and
 * reports success only after zip_close, where libzip does the actual writing.
 */
#include "platform/documents/ZipArchive.h"

#include <zip.h>

#include "platform/files/SideFile.h"
#include "platform/files/WinPath.h"

namespace platform {

ZipReader::ZipReader(const std::string& winPath) {
  int code = 0;
  // A failed open leaves a null archive, for which Part gives nothing; the code is not kept.
  archive_ = zip_open(WinPathToLinux(winPath).c_str(), ZIP_RDONLY, &code);
}

ZipReader::~ZipReader() {
  if (archive_) zip_discard(archive_);
}

std::optional<std::string> ZipReader::Part(const std::string& name, size_t limit) const {
  if (!archive_) return std::nullopt;
  zip_stat_t stat;
  zip_stat_init(&stat);
  // stat.size means something only when its valid bit is set. The limit is tested before the
  // string of that size is allocated.
  if (zip_stat(archive_, name.c_str(), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) || stat.size > limit)
    return std::nullopt;
  zip_file_t* file = zip_fopen(archive_, name.c_str(), 0);
  if (!file) return std::nullopt;
  std::string bytes(static_cast<size_t>(stat.size), '\0');
  // The stated size is only a claim: read no more than it, and fail when less comes.
  zip_int64_t got = 0;
  // zip_fread may give less than asked, hence the loop; 0 is the end and a negative value an
  // error. If 100 bytes are stated and 60 come, `got` stays 60 and the part is refused. An empty
  // part skips the loop and gives an empty string, not nullopt.
  while (static_cast<size_t>(got) < bytes.size()) {
    const zip_int64_t piece = zip_fread(file, bytes.data() + got, bytes.size() - static_cast<size_t>(got));
    if (piece <= 0) break;
    got += piece;
  }
  zip_fclose(file);
  if (static_cast<size_t>(got) != bytes.size()) return std::nullopt;
  return bytes;
}

bool WriteZip(const std::string& winPath, const std::vector<std::pair<std::string, std::string>>& parts,
              std::string* error) {
  return WriteThroughTempFile(
      winPath,
      [&](const std::string& tempPath) {
        int code = 0;
        zip_t* archive = zip_open(tempPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        if (!archive) {
          if (error) *error = "cannot create the package";
          return false;
        }
        for (const auto& [name, bytes] : parts) {
          // The last argument 0 leaves the buffer with the caller: libzip reads it during
          // zip_close, so `parts` must stay unchanged until then.
          zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
          if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // The archive owns a source only once zip_file_add succeeds; before that it must be
            // freed here.
            if (source) zip_source_free(source);
            if (error) *error = zip_strerror(archive);
            zip_discard(archive);
            return false;
          }
        }
        if (zip_close(archive) != 0) {
          // A failed zip_close leaves the archive open. Its message is copied first, because
          // zip_discard frees it.
          if (error) *error = zip_strerror(archive);
          zip_discard(archive);
          return false;
        }
        return true;
      },
      error);
}

}  // namespace platform
