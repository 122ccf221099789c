#pragma once
// The line a finished device task leaves in the "Messages" panel.

#include <string>

// Kind picks the prefix ("Reading: ", ...); a positive ErrorCount reads
// " N Errors Found", a broken-off task "User Break", no errors "Success"; a
// negative count is the device's own failure.
std::string TaskResultLine(int Kind, int ErrorCount, bool UserBreak, const std::string& DeviceText);
