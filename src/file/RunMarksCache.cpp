/*
 * Keeps the run-end marks of files in a cache folder, one entry file per file identity, named by a
 * hash of that identity. StoreRunMarks writes the entry through ReplaceFile: a 52-byte head
 * (magic, version, stride bits, the 32 identity bytes, entry count), then for each run offset its
 * count and its marks, all little-endian. It then prunes the folder. LoadRunMarks reads the same
 * layout back and returns nullptr as soon as the head, identity, sizes or order do not fit the
 * file as it is now. Both do nothing while Folder() is empty.
 */
#include "file/RunMarksCache.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "base/LittleEndian.h"
#include "file/ReplaceFile.h"

namespace {

namespace fs = std::filesystem;

// A function-local static, built on first use; it is the one folder that loading, storing and
// pruning share.
std::string& Folder() {
  static std::string folder;
  return folder;
}

constexpr char kMagic[8] = {'O', 'L', 'M', 'M', 'A', 'R', 'K', 'S'};
constexpr uint32_t kVersion = 1;
constexpr size_t kIdentityBytes = 32;
// 8 magic + 4 version + 4 stride bits + 32 identity + 4 entry count = 52 bytes.
constexpr size_t kHeadBytes = 8 + 4 + 4 + kIdentityBytes + 4;
// Offset and run count, two 64-bit values; CountFor(count) marks of 8 bytes each follow.
constexpr size_t kEntryHeadBytes = 16;
// Bounds the entry count read from a head, so a damaged entry cannot make the loop run 2^32 times;
// StoreRunMarks refuses more as well.
constexpr uint32_t kMaxEntries = 1 << 16;
// Entries beyond this many are dropped, oldest first.
constexpr size_t kKeptFiles = 64;

using TIdentity = TFileIdentity;

}  // namespace

bool FileIdentityOf(const std::string& Path, TFileIdentity& Id) {
#ifdef _WIN32
  // Device is not set here; it keeps the value of the TFileIdentity passed in.
  std::error_code ec;
  Id.Size = fs::file_size(Path, ec);
  if (ec) return false;
  Id.Time = fs::last_write_time(Path, ec).time_since_epoch().count();
  if (ec) return false;
  // Without a file number the absolute path stands for it.
  Id.Number = std::hash<std::string>()(fs::absolute(Path, ec).string());
  return !ec;
#else
  struct stat st {};
  if (stat(Path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  Id.Device = static_cast<uint64_t>(st.st_dev);
  Id.Number = static_cast<uint64_t>(st.st_ino);
  Id.Size = static_cast<uint64_t>(st.st_size);
  // Seconds and nanoseconds joined into one count: 3 s and 5 ns give 3000000005.
  Id.Time = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  return true;
#endif
}

namespace {

// The same 32 bytes feed both the entry name and the head, so a head's identity can be compared
// byte for byte.
void PutIdentity(uint8_t* At, const TIdentity& Id) {
  PutLE<uint64_t>(At, Id.Device);
  PutLE<uint64_t>(At + 8, Id.Number);
  PutLE<uint64_t>(At + 16, Id.Size);
  PutLE<int64_t>(At + 24, Id.Time);
}

// The entry's file name: a 64-bit FNV-1a hash of the identity.
fs::path EntryPath(const TIdentity& Id) {
  // Two identities whose hashes collide share a name; LoadRunMarks still tells them apart by the
  // identity stored in the head.
  uint8_t bytes[kIdentityBytes];
  PutIdentity(bytes, Id);
  uint64_t h = 14695981039346656037ull;
  for (const uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.marks", static_cast<unsigned long long>(h));
  return fs::path(Folder()) / name;
}

// Keeps the newest kKeptFiles entries by write time and removes the others; errors only end the
// listing or skip a removal.
void DropOldEntries() {
  std::error_code ec;
  std::vector<std::pair<fs::file_time_type, fs::path>> entries;
  for (fs::directory_iterator it(Folder(), ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".marks") entries.emplace_back(it->last_write_time(ec), it->path());
  if (entries.size() <= kKeptFiles) return;
  std::sort(entries.begin(), entries.end());
  // Written as i + kKeptFiles < size so that nothing underflows: 70 entries remove i = 0..5, the
  // six oldest.
  for (size_t i = 0; i + kKeptFiles < entries.size(); ++i) fs::remove(entries[i].second, ec);
}

}  // namespace

void SetRunMarksFolder(const std::string& AFolder) { Folder() = AFolder; }

const std::string& RunMarksFolder() { return Folder(); }

std::string DefaultRunMarksFolder() {
#ifdef _WIN32
  const char* base = std::getenv("LOCALAPPDATA");
  return base && *base ? (fs::path(base) / "olm" / "run-marks").string() : std::string();
#else
  // A relative or empty value is ignored, and the code falls back to HOME.
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/')
    return (fs::path(cache) / "olm" / "run-marks").string();
  const char* home = std::getenv("HOME");
  return home && *home == '/' ? (fs::path(home) / ".cache" / "olm" / "run-marks").string() : std::string();
#endif
}

std::shared_ptr<const TFileRunMarks> LoadRunMarks(const std::string& Path) {
  TIdentity id;
  if (Folder().empty() || !FileIdentityOf(Path, id)) return nullptr;
  std::ifstream in(EntryPath(id), std::ios::binary);
  if (!in) return nullptr;
  TStreamReader stream(in);
  uint8_t head[kHeadBytes];
  // Marks taken at another stride would map onto the wrong runs, so a stride other than this
  // build's rejects the entry like a bad magic or version.
  if (stream.Read(head, sizeof head) != sizeof head || !std::equal(kMagic, kMagic + 8, head) ||
      GetLE<uint32_t>(head + 8) != kVersion || GetLE<uint32_t>(head + 12) != TRunMarks::StrideBits)
    return nullptr;
  uint8_t identity[kIdentityBytes];
  PutIdentity(identity, id);
  // The identity of the file now must match the stored one, which catches both hash collisions and
  // a file changed since the entry was stored.
  if (!std::equal(identity, identity + kIdentityBytes, head + 16)) return nullptr;
  const uint32_t entries = GetLE<uint32_t>(head + 16 + kIdentityBytes);
  if (entries > kMaxEntries) return nullptr;
  auto marks = std::make_shared<TFileRunMarks>();
  for (uint32_t e = 0; e < entries; ++e) {
    uint8_t entry[kEntryHeadBytes];
    if (stream.Read(entry, sizeof entry) != sizeof entry) return nullptr;
    const uint64_t offset = GetLE<uint64_t>(entry);
    const uint64_t count = GetLE<uint64_t>(entry + 8);
    // The runs must lie in the file, and the marks in this entry.
    if (count > id.Size / 8 || offset > id.Size - 8 * count) return nullptr;
    const uint64_t n = TRunMarks::CountFor(count);
    // Checked before the resize, so a short or damaged entry cannot cause a huge allocation.
    if (static_cast<uint64_t>(stream.Remaining()) < 8 * n) return nullptr;
    auto m = std::make_shared<TRunMarks>();
    m->Ends.resize(n);
    if (n && stream.Read(m->Ends.data(), 8 * n) != 8 * n) return nullptr;
    // Converts each value from little-endian in place.
    for (int64_t& t : m->Ends) t = GetLE<int64_t>(reinterpret_cast<const uint8_t*>(&t));
    if (!std::is_sorted(m->Ends.begin(), m->Ends.end())) return nullptr;
    // A repeated offset replaces the earlier entry.
    marks->ByOffset[offset] = {count, std::move(m)};
  }
  return marks;
}

bool StoreRunMarks(const std::string& Path, const TFileRunMarks& Marks, const TFileIdentity* Expected) {
  TIdentity id;
  if (Folder().empty() || Marks.ByOffset.empty() || Marks.ByOffset.size() > kMaxEntries || !FileIdentityOf(Path, id))
    return false;
  // The file changed since its marks were made, so they would describe other runs.
  if (Expected && !(id == *Expected)) return false;
  std::error_code ec;
  // The error is ignored: if the folder is missing, ReplaceFile fails and false is returned.
  fs::create_directories(Folder(), ec);
  std::string error;
  const bool kept = ReplaceFile(
      EntryPath(id).string(),
      [&](std::ostream& Out) {
        TStreamWriter w(Out);
        uint8_t head[kHeadBytes];
        std::copy(kMagic, kMagic + 8, head);
        PutLE<uint32_t>(head + 8, kVersion);
        PutLE<uint32_t>(head + 12, TRunMarks::StrideBits);
        PutIdentity(head + 16, id);
        PutLE<uint32_t>(head + 16 + kIdentityBytes, static_cast<uint32_t>(Marks.ByOffset.size()));
        w.PutBytes(head, sizeof head);
        for (const auto& [offset, entry] : Marks.ByOffset) {
          w.Put<uint64_t>(offset);
          w.Put<uint64_t>(entry.Count);
          for (const int64_t t : entry.Marks->Ends) w.Put<int64_t>(t);
        }
        return w.Good();
      },
      error);
  // The folder is pruned only after a successful write, so a failed store never costs older
  // entries.
  if (kept) DropOldEntries();
  return kept;
}
