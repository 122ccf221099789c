/*
 * Keeps the two-level chooser state. Entries holds the current level's list and Index the chosen
 * row. Shown is the entry whose settings are displayed, Members the list beside a shown group, and
 * ShownNow what the last call passed through. Select and Choose set the level and index and end in
 * Show. Show turns "..." into "All Protocols" and records each entry it showed; ClickMember goes
 * through Select.
 */
#include "protocols/ProtocolChooser.h"

#include "protocols/Protocol.h"
#include "protocols/ProtocolList.h"

TProtocolChooser::TProtocolChooser() { List({pgGroup}); }

bool TProtocolChooser::ShowsGroup() const { return Shown && Shown->Groups.Contains(pgGroup); }

std::vector<TProtocol*> TProtocolChooser::EntriesOf(const TProtSet& Set) {
  std::vector<TProtocol*> out;
  for (const auto& p : ProtocolRegistry())
    if (p->Groups.ContainsAll(Set) && !p->Groups.Contains(pgHidden)) out.push_back(p.get());
  return out;
}

void TProtocolChooser::List(const TProtSet& Set) {
  Entries = EntriesOf(Set);
  Index = -1;
}

// Entries are found by their caption, as the user sees them.
static int IndexOfCaption(const std::vector<TProtocol*>& Entries, const std::string& Caption) {
  for (size_t i = 0; i < Entries.size(); ++i)
    if (Entries[i]->Caption == Caption) return static_cast<int>(i);
  return -1;
}

bool TProtocolChooser::Select(const std::string& Name) {
  TProtocol* entry = ProtocolRegistry().FindByName(Name);
  if (!entry) return false;
  ShownNow.clear();
  // Only an entry whose Groups is exactly {pgGroup} is placed at the group level; any other entry
  // gets the level of its own Groups.
  if (!(entry->Groups == TProtSet{pgGroup})) {
    // A member: its group's entries, with "..." on top to go back.
    List(entry->Groups);
    if (TProtocol* exit = ProtocolRegistry().FindByName("exit")) Entries.insert(Entries.begin(), exit);
  } else {
    List({pgGroup});
  }
  // Index becomes -1 when no entry has that caption, and Show then changes nothing.
  Index = IndexOfCaption(Entries, entry->Caption);
  Show();
  return true;
}

void TProtocolChooser::Choose(int AIndex) {
  ShownNow.clear();
  Index = AIndex >= 0 && AIndex < static_cast<int>(Entries.size()) ? AIndex : -1;
  Show();
}

void TProtocolChooser::ClickMember(int AIndex) {
  if (AIndex < 0 || AIndex >= static_cast<int>(Members.size())) return;
  TProtocol* group = Shown;
  Select(Members[AIndex]->Name);
  // The group is put in front of what Select recorded, because Select has just cleared ShownNow.
  ShownNow.insert(ShownNow.begin(), group);
}

void TProtocolChooser::Show() {
  TProtocol* p = Chosen();
  if (!p) return;
  if (p->Groups.Contains(pgExit)) {
    ShownNow.push_back(p);
    // "..." leads back to "All Protocols", whichever group the level came from.
    List({pgGroup});
    Index = IndexOfCaption(Entries, "All Protocols");
    p = Chosen();
    if (!p) return;
  }
  Shown = p;
  ShownNow.push_back(p);
  if (ShowsGroup()) Members = EntriesOf(p->GroupId);
}

void PreselectLines(const TProtocol& Protocol, const std::vector<std::string>& SignalNames, std::vector<int>& Chosen) {
  std::vector<const TParamDecl*> lines;
  for (const TParamDecl& p : Protocol.Params())
    if (p.Kind == pkLine) lines.push_back(&p);
  // The resize pads new slots with -1 and drops any beyond the line count; slots already chosen
  // keep their signals.
  Chosen.resize(lines.size(), -1);
  bool any = false;
  for (int c : Chosen) any = any || c >= 0;
  if (any && Protocol.PreselectsOnlyAll()) return;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (Chosen[i] >= 0) continue;
    for (size_t s = 0; s < SignalNames.size(); ++s)
      if (Protocol.MatchesLineName(*lines[i], SignalNames[s])) {
        Chosen[i] = static_cast<int>(s);
        break;
      }
  }
}
