#include "protocols/WaveFormBus.h"

#include "model/WaveForm.h"
#include "model/WaveFormList.h"
#include "protocols/Protocol.h"
#include "protocols/ProtocolList.h"

std::string CheckSettings(const TBusSettings& Settings) {
  if (Settings.Protocol.empty()) return {};
  const TProtocol* entry = ProtocolRegistry().FindByName(Settings.Protocol);
  if (!entry) return "Unknown protocol '" + Settings.Protocol + "'";
  return CheckParams(entry->Params(), Settings.Values);
}

void SetBusProtocol(TWaveForm& Bus, const TBusSettings& Settings) {
  Bus.Decoder.reset();
  if (TProtocol* entry = ProtocolRegistry().FindByName(Settings.Protocol)) {
    std::unique_ptr<TProtocol> decoder = entry->CreateForBus(&Bus);
    if (decoder) decoder->Apply(Settings);
    Bus.Decoder = std::move(decoder);
  }
  // Without a decoder nothing rebuilds the runs; item codes of a former decoder
  // would read as plain values.
  if (!Bus.Decoder) Bus.Data->Clear();
  Bus.Data->SourcesChanged = true;
  Bus.Changed();
}

void SetBusSetup(TWaveForm& Bus, const TBusSetup& Setup) {
  Bus.Data->Kind = wkBus;
  Bus.Data->Name = Setup.Name;
  Bus.Radix = Setup.Radix <= 2 ? Setup.Radix : 0;
  Bus.LineColor = Setup.Color;
  Bus.Data->Channel = 16;
  Bus.BusDisplay = Setup.Display == 2 ? 2 : 1;
  SetBusProtocol(Bus, Setup.Settings);
}

TWaveForm* AddBus(TWaveFormList& List, const TBusSetup& Setup) {
  TWaveForm* trace = List.AddBusTrace();
  SetBusSetup(*trace, Setup);
  List.Changed();
  return trace;
}

TBusSetup BusSetupOf(const TWaveForm& Bus) {
  TBusSetup setup{Bus.Data->Name, Bus.LineColor, Bus.Radix, Bus.BusDisplay, {}};
  // Every decoder of a bus is made from the registry, so it is a protocol.
  if (const auto* decoder = static_cast<const TProtocol*>(Bus.Decoder.get())) setup.Settings = decoder->Settings();
  return setup;
}
