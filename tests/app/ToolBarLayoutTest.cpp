// Tool bars as name lists: customizing keeps the separators and the places of
// what stays, and a saved bar reads back as it was.

#include <gtest/gtest.h>

#include "app/ToolBarLayout.h"

namespace {

const TBarNames All = {"New", "Open", "Save", "ZoomIn", "ZoomOut", "Back", "Forward", "Refresh"};

TEST(ToolBarLayout, ChooseKeepsSeparatorsAndPlaces) {
  const TBarNames bar = {"ZoomIn", "-", "Back", "Forward", "-", "Refresh"};
  const struct {
    const char* Name;
    std::set<std::string> Chosen;
    TBarNames Expected;
  } cases[] = {
      {"unchanged", {"ZoomIn", "Back", "Forward", "Refresh"}, bar},
      {"a group emptied: its separator goes", {"ZoomIn", "Refresh"}, {"ZoomIn", "-", "Refresh"}},
      {"the last group emptied", {"ZoomIn", "Back"}, {"ZoomIn", "-", "Back"}},
      {"the first group emptied", {"Back", "Refresh"}, {"Back", "-", "Refresh"}},
      {"added with no neighbour before it", {"ZoomIn", "Back", "Forward", "Refresh", "Open"},
       {"Open", "ZoomIn", "-", "Back", "Forward", "-", "Refresh"}},
      {"added after its neighbour", {"ZoomIn", "Back", "Forward", "Refresh", "ZoomOut"},
       {"ZoomIn", "ZoomOut", "-", "Back", "Forward", "-", "Refresh"}},
      {"nothing", {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ChooseBarCommands(bar, All, c.Chosen), c.Expected) << c.Name;
}

TEST(ToolBarLayout, SavedBarsReadBack) {
  const TBarNames bar = {"New", "-", "ZoomIn", "ZoomOut", "-", "Refresh"};
  // Three runs: read what the last one wrote.
  TBarNames names = bar;
  for (int run = 0; run < 3; ++run) names = ReadBarNames(names, All);
  EXPECT_EQ(names, bar);
  // A command this build lacks, a repeat and stray separators are dropped.
  EXPECT_EQ(ReadBarNames({"-", "New", "Gone", "-", "-", "New", "Save", "-"}, All), (TBarNames{"New", "-", "Save"}));
}

}  // namespace
