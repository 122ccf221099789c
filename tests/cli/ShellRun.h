#pragma once
// Running the tool (or sigrok-cli) through the shell in the command-line
// tests: its exit status and what it wrote to each stream.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline std::string ReadText(const std::filesystem::path& P) {
  std::ifstream in(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct TOut {
  int Status;
  std::string Out, Err;
};

// Command's output goes through files in Dir.
inline TOut Shell(const std::string& Command, const std::filesystem::path& Dir) {
  const std::filesystem::path out = Dir / "out.txt", err = Dir / "err.txt";
  const int raw = std::system((Command + " >" + out.string() + " 2>" + err.string()).c_str());
  return {WEXITSTATUS(raw), ReadText(out), ReadText(err)};
}

// Text as lines, a CR before each line break dropped.
inline std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> out;
  std::istringstream in(Text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}
