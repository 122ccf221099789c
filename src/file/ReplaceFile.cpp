#include "file/ReplaceFile.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <streambuf>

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

// Hands a new file's bytes on in whole blocks of 4 MB, each at a multiple of
// 4 MB in the file. The system then keeps the fresh file in large pages of
// memory, and a later mapping of it (a document opened and decoded right
// after it was saved) takes a fault per 2 MB instead of one per 64 KB. The
// block's memory is touched only as far as it is filled, so a small file
// costs no more than before.
class TBlockWriter : public std::streambuf {
 public:
  explicit TBlockWriter(std::streambuf& AFile) : File(AFile), Block(new char[kBlock]) { setp(Block.get(), Block.get() + kBlock); }
  // Hands on what is buffered; false when the file did not take it all.
  bool Finish() { return Pass() && !Failed; }

 protected:
  int_type overflow(int_type C) override {
    if (!Pass()) return traits_type::eof();
    if (traits_type::eq_int_type(C, traits_type::eof())) return traits_type::not_eof(C);
    *pptr() = traits_type::to_char_type(C);
    pbump(1);
    return C;
  }
  int sync() override { return Pass() ? 0 : -1; }
  // Only where the writing stands can be asked; the stream writes in order.
  pos_type seekoff(off_type Off, std::ios_base::seekdir Dir, std::ios_base::openmode Which) override {
    if (Off != 0 || Dir != std::ios_base::cur || !(Which & std::ios_base::out)) return pos_type(off_type(-1));
    return pos_type(static_cast<off_type>(Written + static_cast<uint64_t>(pptr() - pbase())));
  }

 private:
  static constexpr size_t kBlock = size_t{4} << 20;
  // Hands the buffered bytes to the file; the next ones are buffered up to the
  // next multiple of the block size.
  bool Pass() {
    const auto size = static_cast<std::streamsize>(pptr() - pbase());
    if (size > 0 && !Failed) Failed = File.sputn(pbase(), size) != size;
    Written += static_cast<uint64_t>(size);
    const size_t room = kBlock - static_cast<size_t>(Written % kBlock);
    setp(Block.get(), Block.get() + room);
    return !Failed;
  }

  std::streambuf& File;
  std::unique_ptr<char[]> Block;
  uint64_t Written = 0;
  bool Failed = false;
};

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
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    if (file) {
      TBlockWriter blocks(*file.rdbuf());
      std::ostream out(&blocks);
      written = Write(out);
      written = blocks.Finish() && written && out.good();
      file.flush();
      written = written && file.good();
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
