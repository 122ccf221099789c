#pragma once
// Runs sigrok-cli for the cross-checks; they are skipped where it is missing.

#include <cstdio>
#include <cstdlib>
#include <string>

inline bool HaveSigrok() { return std::system("command -v sigrok-cli >/dev/null 2>&1") == 0; }

// The command's standard output.
inline std::string RunCommand(const std::string& Command) {
  std::string out;
  FILE* pipe = popen(Command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}
