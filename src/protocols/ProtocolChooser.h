#pragma once
// Choosing a bus's protocol from the registry in two levels, as the Bus
// Properties dialog shows it: the group level (one entry per group, starting
// with "All Protocols"), and the level of one group's members with "..." on
// top to go back. While a group entry is shown its members are listed beside
// it; a click there goes on to that member. The dialog shows this state and
// passes the user's choices in; nothing here knows a control.

#include <string>
#include <vector>

#include "protocols/ProtInfo.h"

class TProtocol;

class TProtocolChooser {
public:
  // The group level, nothing chosen.
  TProtocolChooser();

  std::vector<TProtocol*> Entries;  // what the combo box lists
  int Index = -1;                   // the chosen entry, -1 for none
  TProtocol* Shown = nullptr;       // the entry whose settings are shown; it stays when nothing is chosen
  std::vector<TProtocol*> Members;  // the group list of the group entry shown last
  // The entries the last call showed, in order: a click in the group list
  // shows the group again before the member, "..." shows itself before "All
  // Protocols".
  std::vector<TProtocol*> ShownNow;

  TProtocol* Chosen() const { return Index >= 0 && Index < static_cast<int>(Entries.size()) ? Entries[Index] : nullptr; }
  bool ShowsGroup() const;

  // Shows the registry entry Name at its level and chooses it; false when unknown.
  bool Select(const std::string& Name);
  // The user chose entry Index of the combo box.
  void Choose(int AIndex);
  // The user clicked item Index of the group list: the combo box goes to the
  // member level with that entry chosen.
  void ClickMember(int AIndex);

  // Every registry entry whose Groups contain Set, hidden ones never.
  static std::vector<TProtocol*> EntriesOf(const TProtSet& Set);

private:
  void List(const TProtSet& Set);
  void Show();
};

// When a protocol's settings are shown, each of its single-line parameters
// that has no signal yet (Chosen[i] < 0, i counting the pkLine parameters)
// takes the first signal named like the parameter; a protocol that
// PreselectsOnlyAll does so only while none of its lines has one. Chosen holds
// indices into SignalNames.
void PreselectLines(const TProtocol& Protocol, const std::vector<std::string>& SignalNames, std::vector<int>& Chosen);
