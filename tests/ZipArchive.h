#pragma once
// Writes small zip archives for the tests of sigrok session files.

#include <zip.h>

#include <string>
#include <utility>
#include <vector>

using TZipMembers = std::vector<std::pair<std::string, std::string>>;

// The members in their order, deflated, or stored as they are when Store (so a
// test can patch their bytes). False when the archive could not be written.
inline bool WriteZipArchive(const std::string& Path, const TZipMembers& Members, bool Store = false) {
  int code = 0;
  zip_t* zip = zip_open(Path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!zip) return false;
  bool ok = true;
  for (const auto& [name, bytes] : Members) {
    zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
    const zip_int64_t index = source ? zip_file_add(zip, name.c_str(), source, 0) : -1;
    if (index < 0) {
      if (source) zip_source_free(source);
      ok = false;
      continue;
    }
    if (Store) zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  if (!ok) {
    zip_discard(zip);
    return false;
  }
  return zip_close(zip) == 0;
}
