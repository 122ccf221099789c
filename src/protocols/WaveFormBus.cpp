#include "protocols/WaveFormBus.h"

#include "model/WaveForm.h"
#include "model/WaveFormList.h"
#include "protocols/BusDialog.h"
#include "protocols/Protocol.h"

void FillBusDialog(TWaveForm& Bus, TBusDialog& Dialog) {
  Dialog.SetNameText(Bus.Data->Name);
  Dialog.SetColor(Bus.LineColor);
  Dialog.SetBaseIndex(Bus.Radix);
  Dialog.SetDisplayIndex(Bus.BusDisplay - 1);
  // Every decoder of a bus is made from the registry, so it is a protocol.
  if (auto* decoder = static_cast<TProtocol*>(Bus.Decoder.get()))
    decoder->SettingsToDialog(Dialog);
  else
    Dialog.SelectProtocol("gproall");
}

std::string ApplyBusDialog(TWaveForm& Bus, TBusDialog& Dialog) {
  Bus.Data->Kind = wkBus;
  Bus.Data->Name = Dialog.NameText();
  const int base = Dialog.BaseIndex();
  Bus.Radix = static_cast<uint8_t>(base >= 0 && base <= 2 ? base : 0);
  Bus.LineColor = Dialog.Color();
  Bus.Data->Channel = 16;
  Bus.BusDisplay = Dialog.DisplayIndex() == 1 ? 2 : 1;

  Bus.Decoder.reset();
  std::string error;
  if (TProtocol* prototype = Dialog.ProtocolSelectBox().SelectedObject()) {
    std::unique_ptr<TProtocol> decoder = prototype->CreateForBus(&Dialog, &Bus);
    if (decoder) decoder->DialogToSettings(Dialog, error);
    Bus.Decoder = std::move(decoder);
  }
  // Without a decoder nothing rebuilds the runs; item codes of a former decoder
  // would read as plain values.
  if (!Bus.Decoder) Bus.Data->Clear();
  Bus.Data->SourcesChanged = true;
  Bus.Changed();
  return error;
}

TWaveForm* AddBus(TWaveFormList& List, TBusDialog& Dialog, std::string* Error) {
  TWaveForm* trace = List.AddBusTrace();
  const std::string error = ApplyBusDialog(*trace, Dialog);
  if (Error) *Error = error;
  List.Changed();
  return trace;
}
