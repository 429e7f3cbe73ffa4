/*
 * Copies chosen members out of a gzip-compressed tar with libarchive, in one pass over the entries
 * in archive order. Each entry's name loses any leading "./" and its first folder before it is
 * compared with the wanted paths. A match is streamed into a newly created target under a byte cap
 * and then synced, and each wanted path is taken at most once. After the pass, every wanted path
 * must have been found.
 */
#include "update/unpack.h"

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <memory>

#include "update/files.h"

namespace chaxun::data {

bool extract_members(const std::string& tarball, const std::vector<Extraction>& wanted,
                     std::int64_t max_member_bytes, std::string& error) {
  // unique_ptr frees the reader on every return, early error returns included.
  const std::unique_ptr<archive, decltype(&archive_read_free)> reader(archive_read_new(), &archive_read_free);
  if (!reader) {
    error = "cannot set up the archive reader";
    return false;
  }
  archive* a = reader.get();
  archive_read_support_filter_gzip(a);
  archive_read_support_format_tar(a);
  // The file is read in 64 KiB blocks.
  if (archive_read_open_filename(a, tarball.c_str(), 1 << 16) != ARCHIVE_OK) {
    error = tarball + ": " + archive_error_string(a);
    return false;
  }
  std::vector<bool> found(wanted.size(), false);
  archive_entry* entry = nullptr;
  for (;;) {
    const int r = archive_read_next_header(a, &entry);
    if (r == ARCHIVE_EOF) break;
    // Warnings are tolerated; only worse results end the extraction.
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
      error = tarball + ": damaged archive: " + archive_error_string(a);
      return false;
    }
    const char* raw_name = archive_entry_pathname(entry);
    std::string name = raw_name != nullptr ? raw_name : "";
    while (name.starts_with("./")) name.erase(0, 2);
    const std::size_t slash = name.find('/');
    if (slash == std::string::npos) continue;
    const std::string inside = name.substr(slash + 1);
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      if (found[i] || wanted[i].archive_path != inside) continue;
      if (archive_entry_filetype(entry) != AE_IFREG) {
        error = tarball + ": " + inside + " is not a regular file";
        return false;
      }
      // The header's size is checked first when it is set. The running count below checks again,
      // since the header may carry no size.
      if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > max_member_bytes) {
        error = tarball + ": " + inside + " is larger than " + std::to_string(max_member_bytes) + " bytes";
        return false;
      }
      UniqueFd out = create_new_file(wanted[i].target, error);
      if (!out) return false;
      std::int64_t written = 0;
      char buffer[1 << 16];
      for (;;) {
        const la_ssize_t n = archive_read_data(a, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
          error = tarball + ": " + inside + ": damaged archive: " + archive_error_string(a);
          return false;
        }
        written += n;
        if (written > max_member_bytes) {
          error = tarball + ": " + inside + " is larger than " + std::to_string(max_member_bytes) + " bytes";
          return false;
        }
        if (!write_all(out.get(), std::string_view(buffer, static_cast<std::size_t>(n)), wanted[i].target, error)) {
          return false;
        }
      }
      // A target counts as found only once its data is synced.
      if (::fsync(out.get()) != 0) {
        error = wanted[i].target + ": cannot sync to disk";
        return false;
      }
      found[i] = true;
    }
  }
  // Later duplicates in the archive were skipped through found[i]. A missing member fails only
  // here, after the whole archive has been read.
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (!found[i]) {
      error = tarball + ": the package holds no " + wanted[i].archive_path;
      return false;
    }
  }
  return true;
}

}  // namespace chaxun::data
