/*
 * Edits tool bars held as name lists. ChooseBarCommands and ReadBarNames each build a new list and
 * pass it through TidyBar, which drops separators at either end and in runs.
 */
#include "app/ToolBarLayout.h"

#include <algorithm>

// Example: -, A, -, -, B, - becomes A, -, B.
TBarNames TidyBar(const TBarNames& Names) {
  TBarNames out;
  for (const std::string& name : Names) {
    if (name == BarSeparator && (out.empty() || out.back() == BarSeparator)) continue;
    out.push_back(name);
  }
  if (!out.empty() && out.back() == BarSeparator) out.pop_back();
  return out;
}

// Works in two passes. The first keeps Current's separators and chosen commands in their order.
// The second inserts each chosen command missing from the bar, taking AllCommands in order so that
// a command inserted earlier can anchor the next.
TBarNames ChooseBarCommands(const TBarNames& Current, const TBarNames& AllCommands,
                            const std::set<std::string>& Chosen) {
  TBarNames bar;
  for (const std::string& name : Current)
    if (name == BarSeparator || Chosen.count(name)) bar.push_back(name);
  for (auto command = AllCommands.begin(); command != AllCommands.end(); ++command) {
    if (!Chosen.count(*command) || std::find(bar.begin(), bar.end(), *command) != bar.end()) continue;
    auto at = bar.begin();
    // make_reverse_iterator(command) starts at the entry just before command and walks back to the
    // start of AllCommands.
    for (auto before = std::make_reverse_iterator(command); before != AllCommands.rend(); ++before) {
      const auto found = std::find(bar.begin(), bar.end(), *before);
      if (found != bar.end()) {
        at = found + 1;
        break;
      }
    }
    bar.insert(at, *command);
  }
  return TidyBar(bar);
}

// Separators are always kept here and only tidied afterwards. A command seen twice keeps its first
// place.
TBarNames ReadBarNames(const TBarNames& Saved, const TBarNames& AllCommands) {
  TBarNames bar;
  for (const std::string& name : Saved) {
    const bool command = std::find(AllCommands.begin(), AllCommands.end(), name) != AllCommands.end();
    if (name == BarSeparator || (command && std::find(bar.begin(), bar.end(), name) == bar.end()))
      bar.push_back(name);
  }
  return TidyBar(bar);
}
