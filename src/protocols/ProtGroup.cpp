/*
 * Fills the Bus Properties dialog for the two entries that are not decoders. A group entry lists,
 * in the group frame, every registry entry that is not hidden and whose Groups contain all of its
 * GroupId; a click on that list goes to the member's level. The "..." entry refills the protocol
 * box at the group level with "All Protocols" chosen.
 */
#include "protocols/ProtGroup.h"

#include "protocols/BusDialog.h"
#include "protocols/ProtocolList.h"

void TProtGroup::ShowSettings(TBusDialog& ADialog) {
  TProtocol::ShowSettings(ADialog);
  Frame = &ADialog.GroupFrame();
  TProtocolItems& list = Frame->ProtocolList();
  list.Clear();
  for (const auto& p : ProtocolRegistry())
    if (p->Groups.ContainsAll(GroupId) && !p->Groups.Contains(pgHidden)) list.AddItem(p->Caption, p.get());
  TBusDialog* dialog = &ADialog;
  // The dialog is captured by pointer because the lambda runs on a later click, after this call
  // has returned.
  Frame->SetListClick([this, dialog](int Index) { ProtocolListClick(*dialog, Index); });
  Frame->BringToFront();
}

void TProtGroup::ProtocolListClick(TBusDialog& ADialog, int Index) {
  ShowSettings(ADialog);  // refills the list in the same order
  TProtocolItems& list = Frame->ProtocolList();
  if (Index < 0 || Index >= list.Count()) return;
  TProtocol* entry = list.ItemObject(Index);
  if (!entry) return;
  const std::string name = entry->Name;
  ADialog.FillProtocolBox(entry->Groups);
  // Inserted at position 0 after FillProtocolBox, so "..." sits on top of the member level before
  // the member is selected.
  ProtocolRegistry().InsertIntoCombo(&ADialog.ProtocolSelectBox(), 0, "exit");
  ADialog.SelectProtocol(name);
}

void TProtExit::ShowSettings(TBusDialog& ADialog) {
  TProtocol::ShowSettings(ADialog);
  ADialog.FillProtocolBox({pgGroup});
  TProtocolItems& box = ADialog.ProtocolSelectBox();
  box.SetItemIndex(box.IndexOfText("All Protocols"));
  ADialog.ProtocolSelectBoxClick();
}
