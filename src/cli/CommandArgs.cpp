/*
 * Parses the argument shape the newer commands share: one file argument, value options passed with
 * their value to a callback, and flags skipped in place. Also parses a range-checked page number.
 */
#include "cli/CommandArgs.h"

#include <cstdlib>

std::string WalkArgs(int argc, char** argv, const std::set<std::string>& ValueOptions,
                     const std::set<std::string>& Flags, std::string& File, bool& Help,
                     const std::function<std::string(const std::string& Option, const std::string& Value)>& Take) {
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      Help = true;
      return {};
    }
    if (Flags.count(arg)) continue;
    if (!ValueOptions.count(arg)) {
      // A lone "-" also counts as an unknown option.
      if (!arg.empty() && arg[0] == '-') return "unknown option '" + arg + "'";
      if (!File.empty()) return "too many arguments";
      File = arg;
      continue;
    }
    if (i + 1 >= argc) return "missing value after " + arg;
    if (std::string error = Take(arg, argv[++i]); !error.empty()) return error;
  }
  return File.empty() ? "missing file" : "";
}

std::string ParsePageNumber(const std::string& Text, int& Page) {
  char* end = nullptr;
  const long page = std::strtol(Text.c_str(), &end, 10);
  // strtol must consume the whole text, so "", "3x", "0" and "1000001" are all rejected.
  if (Text.empty() || *end || page < 1 || page > 1'000'000) return "invalid page number '" + Text + "'";
  Page = static_cast<int>(page);
  return {};
}
