/*
 * Turns a finished task's kind, error count and user-break flag into one message line: a fixed
 * prefix chosen by kind, then an outcome.
 */
#include "app/TaskResult.h"

namespace {

// Kinds without a case, such as 8, 10 to 12 or above 20, get an empty prefix.
const char* Prefix(int Kind) {
  switch (Kind) {
    case 0: return "Blank Checking: ";
    case 1: return "Reading: ";
    case 2: return "Programming: ";
    case 3: return "Verifying: ";
    case 4: return "Erasing: ";
    case 5: return "Read Status Register: ";
    case 6: return "Write Status Register: ";
    case 7: return "Connecting: ";
    case 9: return "Setting up baud rate: ";
    case 13: return "Disable BDM Lockout: ";
    case 14: return "Enable BDM Lockout: ";
    case 15: return "Read Config Register: ";
    case 16: return "Program Config Register: ";
    case 17: return "Read Fuse Bits: ";
    case 18: return "Program Fuse Bits: ";
    case 19: return "Read Lock Bits: ";
    case 20: return "Program Lock Bits: ";
    default: return "";
  }
}

}  // namespace

// The branch order decides the outcome: a positive count wins over UserBreak, UserBreak wins over
// zero errors, and only a negative count reaches the last two branches. DeviceText is used only
// for kind 9 with a negative count. Example: kind 2 with no errors gives "Programming: Success".
std::string TaskResultLine(int Kind, int ErrorCount, bool UserBreak, const std::string& DeviceText) {
  std::string line = Prefix(Kind);
  if (ErrorCount > 0)
    line += " " + std::to_string(ErrorCount) + " Errors Found";
  else if (UserBreak)
    line += "User Break";
  else if (ErrorCount == 0)
    line += "Success";
  else if (Kind == 9)
    line += "Error No Echo Byte" + DeviceText;
  else
    line += "Errors Found";
  return line;
}
