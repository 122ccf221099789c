/*
 * Handles moving between the protocol groups and their entries in the protocol combo, and prepares
 * the dialog before it opens. SelectProtocol refills the box at the level of the named entry,
 * selects it by caption, and then shows its settings through ProtocolSelectBoxClick.
 * FillProtocolBox also triggers that click. The click handler hides the settings of the previously
 * shown prototype before showing the new one, so Shown always names the prototype whose settings
 * are on screen.
 */
#include "protocols/BusDialog.h"
#include "protocols/WaveFormBus.h"

#include "model/WaveFormList.h"
#include "protocols/Protocol.h"
#include "protocols/ProtocolList.h"

bool TBusDialog::SelectProtocol(const std::string& Name) {
  TProtocol* entry = ProtocolRegistry().FindByName(Name);
  if (!entry) return false;
  // An entry whose Groups is exactly {pgGroup} sits at the top level; any other set marks a
  // member, whose siblings are listed with an entry inserted at index 0.
  if (!(entry->Groups == TProtSet{pgGroup})) {
    // A member: its group's entries, with "..." on top to go back.
    FillProtocolBox(entry->Groups);
    ProtocolRegistry().InsertIntoCombo(&ProtocolSelectBox(), 0, "exit");
  } else {
    FillProtocolBox({pgGroup});
  }
  TProtocolItems& box = ProtocolSelectBox();
  box.SetItemIndex(box.IndexOfText(entry->Caption));
  ProtocolSelectBoxClick();
  return true;
}

void TBusDialog::FillProtocolBox(const TProtSet& Set) {
  TProtocolItems& box = ProtocolSelectBox();
  box.Clear();
  for (const auto& p : ProtocolRegistry())
    if (p->Groups.ContainsAll(Set) && !p->Groups.Contains(pgHidden)) box.AddItem(p->Caption, p.get());
  // Right after Clear nothing is selected, so this click normally returns early; callers that
  // select an item click again.
  ProtocolSelectBoxClick();
}

void TBusDialog::ProtocolSelectBoxClick() {
  TProtocol* p = ProtocolSelectBox().SelectedObject();
  if (!p) return;
  // The old prototype's settings must be hidden before Shown is replaced, or two frames would stay
  // up.
  if (Shown) Shown->HideSettings(*this);
  Shown = p;
  p->ShowSettings(*this);
  p->SettingsShown(*this);
}

void TBusDialog::PrepareDialog(TWaveFormList& Traces, TWaveForm* Bus) {
  for (TTraceItems* c : {&I2CFrame().SCLCombo(), &I2CFrame().SDACombo(), &SPIFrame().CLKCombo(), &SPIFrame().DICombo(),
                         &SPIFrame().DOCombo(), &SPIFrame().CSCombo(), &MWFrame().CLKCombo(), &MWFrame().DICombo(),
                         &MWFrame().DOCombo(), &MWFrame().CSCombo(), &ASerFrame().RxDCombo()})
    Traces.FillSignalCombo(*c);
  TASerProtFrame& aser = ASerFrame();
  aser.SetBaudRateText("9600");
  aser.SetDataBitsText("8");
  aser.SetStopBitsText("1");
  aser.SetParityIndex(0);
  Traces.FillListBox(ParallelFrame().WaveFormListBox(), true);
  ParallelFrame().SelWaveFormListBox().Clear();

  // A new bus opens on LastProtocolName, the next free bus name, blue (0x00FF0000 in the
  // 0x00BBGGRR layout), hex base and literal display.
  if (!Bus) {
    SelectProtocol(LastProtocolName);
    SetNameText(Traces.DataList.NextBusName());
    SetColor(0x00FF0000);
    SetBaseIndex(0);
    SetDisplayIndex(0);
  } else {
    FillBusDialog(*Bus, *this);
  }
}
