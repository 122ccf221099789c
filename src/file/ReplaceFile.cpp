#include "file/ReplaceFile.h"

#include <filesystem>
#include <fstream>
#include <random>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Makes what was written to Path reach the disk (a folder: its entries), so
// a crash after the rename finds the new file whole. False when the system
// says it could not.
bool SyncToDisk(const std::filesystem::path& Path, bool Folder) {
#ifdef _WIN32
  if (Folder) return true;  // Windows has no handle on a folder's entries to flush
  const int fd = _wopen(Path.c_str(), _O_RDWR | _O_BINARY);
  if (fd < 0) return false;
  const bool ok = _commit(fd) == 0;
  _close(fd);
  return ok;
#else
  const int fd = open(Path.c_str(), (Folder ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Folder;  // a folder that cannot be opened is not worth a failed save
  const bool ok = fsync(fd) == 0 || Folder;
  close(fd);
  return ok;
#endif
}

}  // namespace

bool ReplaceFile(const std::string& Target, const std::function<bool(std::ostream&)>& Write, std::string& Error) {
  namespace fs = std::filesystem;
  std::random_device rd;
  const fs::path target(Target);
  fs::path temp;
  std::error_code ec;
  // A name no other file has, so a save never writes over another one's bytes.
  do temp = target.string() + ".saving-" + std::to_string(rd() % 1000000);
  while (fs::exists(temp, ec));
  bool written = false;
  try {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (out) {
      written = Write(out);
      out.flush();
      written = written && out.good();
    }
  } catch (...) {
    // A writer that gives up by throwing (out of memory, say) fails the save
    // like one that returns false.
    written = false;
  }
  written = written && SyncToDisk(temp, false);
  if (written) fs::rename(temp, target, ec);
  if (!written || ec) {
    fs::remove(temp, ec);
    Error = "Cannot write file \"" + Target + "\"";
    return false;
  }
  SyncToDisk(target.parent_path().empty() ? fs::path(".") : target.parent_path(), true);
  return true;
}

bool ReplaceFileWithText(const std::string& Target, const std::string& Text, std::string& Error) {
  return ReplaceFile(
      Target,
      [&Text](std::ostream& Out) {
        Out.write(Text.data(), static_cast<std::streamsize>(Text.size()));
        return Out.good();
      },
      Error);
}
