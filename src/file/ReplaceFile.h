#pragma once
// Writing a file so that a failure leaves no half-written file: the bytes go
// to a temporary file beside the target, which reaches the disk and then
// replaces the target only once it is complete. A failure at any point (the
// writer returns false or throws, the stream fails, the disk is full) leaves
// the target as it was and no temporary file behind.

#include <functional>
#include <ostream>
#include <string>

// Write fills the stream and returns false on its own failure. Error receives
// "Cannot write file "<Target>"" when anything fails.
bool ReplaceFile(const std::string& Target, const std::function<bool(std::ostream&)>& Write, std::string& Error);
// The same for a text held in memory.
bool ReplaceFileWithText(const std::string& Target, const std::string& Text, std::string& Error);
