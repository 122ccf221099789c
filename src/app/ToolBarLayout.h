#pragma once
// A tool bar's contents as plain data: command names in bar order, with
// BarSeparator for a separator. The main window saves a bar as this list and
// builds it back from it; the Customize dialog changes which commands it holds.

#include <set>
#include <string>
#include <vector>

using TBarNames = std::vector<std::string>;
inline const std::string BarSeparator = "-";

// The bar after Chosen became its commands. What stays keeps its place and
// the separators around it; a command newly chosen goes right after the
// nearest command before it in AllCommands that is on the bar (first when
// there is none). Separators are tidied (see TidyBar).
TBarNames ChooseBarCommands(const TBarNames& Current, const TBarNames& AllCommands,
                            const std::set<std::string>& Chosen);

// A saved bar read back: names that are no command, and repeats, are dropped.
TBarNames ReadBarNames(const TBarNames& Saved, const TBarNames& AllCommands);

// No separator first, last or next to another.
TBarNames TidyBar(const TBarNames& Names);
