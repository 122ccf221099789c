#pragma once
// Base class of every entry of the protocol registry and of every bus decoder.
//
// A decoded bus is set up from plain settings (protocols/BusSettings.h):
//
//   TWaveForm* bus = list.AddBusTrace();
//   SetBusProtocol(*bus, {"i2cx_i2c", {}, {scl, sda}});  // protocols/WaveFormBus.h
//   bus->DecodeIfChanged();                              // or let the next user of the bus do it
//
// Each decoder declares its parameters (Params); the lines of a bus are its
// Sources, in the order of the line parameters. The item codes a decoder
// writes are described in model/BusDecoder.h.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/BusDecoder.h"
#include "protocols/BusSettings.h"
#include "protocols/ProtInfo.h"

class TWaveForm;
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

  TProtInfo Info() const;

  // Virtual operations, in their traditional order.

  // On a registry prototype: a fresh object of the same class with the
  // default settings, attached to Owner when one is given; none for a group entry.
  virtual std::unique_ptr<TProtocol> CreateForBus(TWaveForm* AOwner);
  bool GetItemRange(int32_t Index, int64_t& Start, int64_t& End) override;
  // A fresh decoder from the registry with this one's settings and labels.
  std::unique_ptr<TBusDecoder> CloneFor(TWaveForm& AOwner) const override;

  // The parameters a bus of this protocol is set up with, in the order a
  // settings frame shows them; none by default.
  virtual const TParamList& Params() const;
  // Whether showing the settings preselects lines by name only while none of
  // the lines is chosen (otherwise each line that is not chosen).
  virtual bool PreselectsOnlyAll() const { return false; }
  // Whether a signal called Signal is the one line parameter Line asks for
  // when lines are preselected: by default, a signal named exactly so.
  virtual bool MatchesLineName(const TParamDecl& Line, const std::string& Signal) const {
    return Signal == Line.Name;
  }
  // Takes Settings, whose values CheckParams accepts or which were read from a
  // file: the lines become the owner's Sources, the values the decoder's
  // fields (a missing value takes its default).
  virtual void Apply(const TBusSettings& Settings);
  // The settings the decoder works with: Name, every value, the owner's Sources.
  virtual TBusSettings Settings() const;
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
