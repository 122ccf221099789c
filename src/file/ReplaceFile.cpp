#include "file/ReplaceFile.h"

#include <filesystem>
#include <fstream>
#include <random>

bool ReplaceFile(const std::string& Target, const std::function<bool(std::ostream&)>& Write, std::string& Error) {
  namespace fs = std::filesystem;
  std::random_device rd;
  const fs::path temp = fs::path(Target).string() + ".saving-" + std::to_string(rd() % 1000000);
  bool written = false;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (out) {
      written = Write(out);
      out.flush();
      written = written && out.good();
    }
  }
  std::error_code ec;
  if (written) fs::rename(temp, Target, ec);
  if (!written || ec) {
    fs::remove(temp, ec);
    Error = "Cannot write file \"" + Target + "\"";
    return false;
  }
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
