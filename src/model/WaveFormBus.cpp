// The bus side of traces: the bus properties dialog and decoding on demand.

#include "model/WaveForm.h"
#include "model/WaveFormList.h"
#include "protocols/BusDialog.h"

void TWaveForm::FillBusDialog(TBusDialog& Dialog) {
  Dialog.SetNameText(Data->Name);
  Dialog.SetColor(LineColor);
  Dialog.SetBaseIndex(Radix);
  Dialog.SetDisplayIndex(BusDisplay - 1);
  if (Decoder)
    Decoder->SettingsToDialog(Dialog);
  else
    Dialog.SelectProtocol("gproall");
}

std::string TWaveForm::ApplyBusDialog(TBusDialog& Dialog) {
  Data->Kind = wkBus;
  Data->Name = Dialog.NameText();
  const int base = Dialog.BaseIndex();
  Radix = static_cast<uint8_t>(base >= 0 && base <= 2 ? base : 0);
  LineColor = Dialog.Color();
  Data->Channel = 16;
  BusDisplay = Dialog.DisplayIndex() == 1 ? 2 : 1;

  Decoder.reset();
  std::string error;
  if (TProtocol* prototype = Dialog.ProtocolSelectBox().SelectedObject()) {
    Decoder = prototype->CreateForBus(&Dialog, this);
    if (Decoder) Decoder->DialogToSettings(Dialog, error);
  }
  // Without a decoder nothing rebuilds the runs; item codes of a former decoder
  // would read as plain values.
  if (!Decoder) Data->Clear();
  Data->SourcesChanged = true;
  Changed();
  return error;
}

void TWaveForm::DecodeIfChanged() {
  if (Decoder && Data && Data->Kind == wkBus && Data->SourcesChanged) Decoder->Decode();
}

TWaveForm* TWaveFormList::AddBus(TBusDialog& Dialog, std::string* Error) {
  TWaveForm* trace = AddBusTrace();
  const std::string error = trace->ApplyBusDialog(Dialog);
  if (Error) *Error = error;
  Changed();
  return trace;
}
