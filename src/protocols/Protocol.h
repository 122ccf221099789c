#pragma once
// Base class of every entry of the protocol registry and of every bus decoder.
//
// A decoded bus without any dialog (for example when a document is generated):
//
//   TWaveForm* bus = list.AddBusTrace();
//   TProtocol* proto = nullptr;
//   if (ProtocolRegistry().FindByName("i2cx_i2c", proto))
//     bus->Decoder = proto->CreateForBus(nullptr, bus);
//   bus->Data->Sources = {scl, sda};  // line positions as each decoder documents them
//   bus->Data->SourcesChanged = true;
//   bus->DecodeIfChanged();           // or let the next user of the bus do it
//
// Decoder settings beyond the lines are public fields of the decoder classes;
// the item codes a decoder writes are described in model/BusDecoder.h.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/BusDecoder.h"
#include "protocols/ProtInfo.h"

class TWaveForm;
class TBusDialog;
class TStreamReader;
class TStreamWriter;

// Size of the protocol header that opens every protocol record.
constexpr size_t ProtocolHeaderSize = 112;

// One first-pass record of a serial decoder.
struct TProtItem {
  uint8_t Value = 0;
  uint8_t Flags = 0;  // decoder-specific; 255 is an idle stretch
  int64_t StartTime = 0;
  int64_t EndTime = 0;
};

namespace ProtocolMessages {
inline constexpr const char* InvalidPosition = "Invalid protocol data position";
inline constexpr const char* IncorrectHeader = "OLM File Incorrect Bus Protocol Header";
inline constexpr const char* IncorrectId = "OLM File Incorrect Bus Protocol ID";
inline constexpr const char* CreateError = "OLM File BusProtocol Instance Create Error";
inline constexpr const char* BadLiteralSize = "OLM File Bad Literal Size";
}  // namespace ProtocolMessages

class TProtocol : public TBusDecoder {
public:
  TProtocol() = default;  // a bare object outside the registry
  explicit TProtocol(const TProtInfo& Info);
  virtual ~TProtocol();
  TProtocol(const TProtocol&) = delete;
  TProtocol& operator=(const TProtocol&) = delete;

  std::string Caption;
  std::string InfoText;
  TProtSet GroupId;
  TProtSet Groups;
  TBusDialog* Dialog = nullptr;  // last dialog given to ShowSettings or CreateForBus; not owned

  TProtInfo Info() const;

  // Virtual operations, in their traditional order.

  // On a registry prototype: a fresh object of the same class (settings not
  // copied), attached to Owner when one is given; none for a group entry.
  virtual std::unique_ptr<TProtocol> CreateForBus(TBusDialog* ADialog, TWaveForm* AOwner);
  virtual void ShowSettings(TBusDialog& ADialog);
  virtual void SettingsShown(TBusDialog& /*ADialog*/) {}
  virtual void HideSettings(TBusDialog& /*ADialog*/) {}
  bool GetItemRange(int32_t Index, int64_t& Start, int64_t& End) override;
  virtual void SettingsToDialog(TBusDialog& ADialog);
  // Reads the settings frame and sets the owner's Sources. Error receives the
  // message of a setting that cannot be taken; empty on success.
  virtual void DialogToSettings(TBusDialog& ADialog, std::string& Error);
  std::string ItemText(uint32_t Code, int Radix) override;
  bool SaveToStream(TStreamWriter& Stream) override;
  // Reads the record body after the 112-byte protocol Header.
  virtual void LoadFromStream(TStreamReader& Stream, std::string& ErrorText, const uint8_t* Header);

  // The labels as stored: each followed by CR LF.
  std::string LabelText() const;
  // Replaces Labels by Text split into lines at CR, LF or CR LF.
  void SetLabelText(std::string_view Text);

  // The record reader tells the decoder how many bytes of its record follow the
  // protocol header, so that a damaged length never reads into the next component.
  void LimitRecord(int64_t Bytes) { RecordLeft = Bytes < 0 ? 0 : Bytes; }

protected:
  // The whole protocol component with this decoder's Name, Labels and Settings.
  bool WriteProtocolRecord(TStreamWriter& Stream, const std::vector<uint8_t>& Settings);
  // The common body: the label text of L bytes (header offset 96). Sets the
  // owner's SourcesChanged, or ErrorText when the text is short.
  bool ReadLabelBody(TStreamReader& Stream, std::string& ErrorText, const uint8_t* Header);
  // Reads up to Count bytes, never beyond the record; returns how many arrived.
  size_t ReadRecordBytes(TStreamReader& Stream, std::vector<uint8_t>& Out, size_t Count);
  void MarkSourcesChanged();

  int64_t RecordLeft = INT64_MAX;
};
