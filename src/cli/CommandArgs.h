#pragma once
// The command-line shape the tool's newer commands share: one plain argument
// (the file), options that take the next argument as their value, and flags.

#include <functional>
#include <set>
#include <string>

// Walks argv[2..]. Take gets each value option with its value and returns ""
// or what is wrong with it; Flags are passed over (the caller looks for them
// itself). Help is set by --help or -h, and the walk stops there. Returns ""
// or the usage error.
std::string WalkArgs(int argc, char** argv, const std::set<std::string>& ValueOptions,
                     const std::set<std::string>& Flags, std::string& File, bool& Help,
                     const std::function<std::string(const std::string& Option, const std::string& Value)>& Take);

// A page number from 1 to 1,000,000; "" or the usage error.
std::string ParsePageNumber(const std::string& Text, int& Page);
