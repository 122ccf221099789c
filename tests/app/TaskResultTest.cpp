/*
 * Checks the one-line task report built from a task kind, an error count, a user-break flag and a
 * device text. Each case pairs these inputs with the exact line expected; kinds 8 and 21 print no
 * prefix.
 */
#include <gtest/gtest.h>

#include "app/TaskResult.h"

TEST(TaskResult, Lines) {
  struct TCase {
    int Kind, Errors;
    bool Break;
    const char* Device;
    const char* Line;
  } cases[] = {
      {1, 3, false, "", "Reading:  3 Errors Found"},  // the prefix's blank and the count's
      {1, 3, true, "", "Reading:  3 Errors Found"},   // errors outrank a break
      {2, 0, true, "", "Programming: User Break"},
      {7, 0, false, "", "Connecting: Success"},
      {9, -1, false, " (COM3)", "Setting up baud rate: Error No Echo Byte (COM3)"},
      {4, -1, false, " (COM3)", "Erasing: Errors Found"},
      {8, 0, false, "", "Success"},  // kinds without a prefix
      {21, 2, false, "", " 2 Errors Found"},
  };
  // The kind is streamed on a failure so that the failing row can be told apart.
  for (const TCase& c : cases) EXPECT_EQ(TaskResultLine(c.Kind, c.Errors, c.Break, c.Device), c.Line) << c.Kind;
}
