/*
 * Default behaviour shared by every registry entry and bus decoder. It copies the registry info
 * and makes fresh instances through the registry's prefix table. It moves lines to and from the
 * owner's Sources and turns labels to and from CR LF text. It also writes and reads the common
 * protocol record: a component ID, a 112-byte header, then the label text followed by any decoder
 * settings. While reading, RecordLeft is counted down so that no read goes past the record's end.
 */
#include "protocols/Protocol.h"

#include <algorithm>

#include "base/LittleEndian.h"
#include "base/OLMContainer.h"
#include "model/WaveForm.h"
#include "protocols/ProtocolList.h"

TProtocol::TProtocol(const TProtInfo& Info)
    : Caption(Info.Caption), InfoText(Info.InfoText), GroupId(Info.GroupId), Groups(Info.Groups) {
  Name = Info.Name;
  DataWidth = Info.DataWidth;
  AddrWidth = Info.AddrWidth;
}

TProtocol::~TProtocol() = default;

TProtInfo TProtocol::Info() const { return {Name, Caption, InfoText, GroupId, Groups, DataWidth, AddrWidth}; }

std::unique_ptr<TProtocol> TProtocol::CreateForBus(TWaveForm* AOwner) {
  // Group entries are never attached to a bus, so they make no instance.
  if (Groups.Contains(pgGroup)) return nullptr;
  auto p = TProtocolList::CreateFromInfo(Info());
  if (p && AOwner) p->Owner = AOwner;
  return p;
}

std::unique_ptr<TBusDecoder> TProtocol::CloneFor(TWaveForm& AOwner) const {
  std::unique_ptr<TProtocol> copy = TProtocolList::CreateFromInfo(Info());
  if (!copy) return nullptr;
  copy->Owner = &AOwner;
  // The settings come from this decoder's owner; without an owner they carry only Name, so the
  // copy gets empty Sources.
  copy->Apply(Settings());
  copy->Labels = Labels;
  return copy;
}

const TParamList& TProtocol::Params() const {
  static const TParamList none;
  return none;
}

void TProtocol::Apply(const TBusSettings& Settings) {
  if (Owner) Owner->Data->Sources = Settings.Lines;
}

TBusSettings TProtocol::Settings() const {
  TBusSettings s{Name, {}, {}};
  if (Owner) s.Lines = Owner->Data->Sources;
  return s;
}

bool TProtocol::GetItemRange(int32_t /*Index*/, int64_t& /*Start*/, int64_t& /*End*/) { return false; }

std::string TProtocol::ItemText(uint32_t /*Code*/, int /*Radix*/) { return {}; }

bool TProtocol::SaveToStream(TStreamWriter& /*Stream*/) { return true; }

void TProtocol::LoadFromStream(TStreamReader& /*Stream*/, std::string& /*ErrorText*/,
                               const uint8_t* /*Header*/) {}

std::string TProtocol::LabelText() const {
  std::string text;
  for (const auto& label : Labels) {
    text += label;
    text += "\r\n";
  }
  return text;
}

void TProtocol::SetLabelText(std::string_view Text) {
  Labels.clear();
  size_t i = 0;
  while (i < Text.size()) {
    // Both CR and LF end a label. For example "a\r\nb\n" gives "a" and "b" with no empty last
    // label, which is what LabelText writes back. "a\r\r" gives "a" and an empty label.
    const size_t stop = Text.find_first_of("\r\n", i);
    if (stop == std::string_view::npos) {
      Labels.emplace_back(Text.substr(i));
      break;
    }
    Labels.emplace_back(Text.substr(i, stop - i));
    i = stop + 1;
    if (Text[stop] == '\r' && i < Text.size() && Text[i] == '\n') ++i;  // CR LF is one break
  }
}

bool TProtocol::WriteProtocolRecord(TStreamWriter& Stream, const std::vector<uint8_t>& Settings) {
  const std::string labels = LabelText();
  const auto L = static_cast<uint32_t>(labels.size());
  const auto S = static_cast<uint32_t>(Settings.size());
  // The component's length covers the fixed header, the L label bytes and the S settings bytes.
  const TOLMFileCompID header = WriteToStreamOLMFileCompID(
      Stream, ccPageContent, ckBusProtocol, static_cast<uint32_t>(ProtocolHeaderSize) + L + S, OLMRecordVersion);

  TByteWriter head;
  const auto copy = EncodeOLMFileCompID(header);
  head.PutBytes(copy.data(), copy.size());
  // Name fills a 65-byte field and three zero bytes follow it. Among the header fields after it, L
  // is stored twice and S once.
  head.PutString(Name, 65);
  head.PutZeros(3);
  head.Put<uint32_t>(0);
  head.Put<uint32_t>(0);
  head.Put<uint32_t>(0);
  head.Put<uint32_t>(L);
  head.Put<uint32_t>(0);
  head.Put<uint32_t>(S);
  head.Put<uint32_t>(L);
  Stream.PutBlock(head);
  Stream.PutBytes(labels.data(), labels.size());
  if (!Settings.empty()) Stream.PutBytes(Settings.data(), Settings.size());
  return Stream.Good();
}

size_t TProtocol::ReadRecordBytes(TStreamReader& Stream, std::vector<uint8_t>& Out, size_t Count) {
  // The read is capped by RecordLeft, which stays INT64_MAX until LimitRecord sets it; without a
  // limit, Count bytes are asked for.
  const size_t take = static_cast<size_t>(std::min<uint64_t>(Count, static_cast<uint64_t>(RecordLeft)));
  Stream.ReadBlock(Out, take);
  RecordLeft -= static_cast<int64_t>(Out.size());
  return Out.size();
}

bool TProtocol::ReadLabelBody(TStreamReader& Stream, std::string& ErrorText, const uint8_t* Header) {
  const uint32_t L = GetLE<uint32_t>(Header + 96);
  std::vector<uint8_t> text;
  const size_t got = ReadRecordBytes(Stream, text, L);
  // The labels take whatever arrived, even a short text, before the short read is reported.
  SetLabelText(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  if (got < L) {
    ErrorText = ProtocolMessages::BadLiteralSize;
    return false;
  }
  // Marking the Sources changed makes the bus decode again after loading.
  MarkSourcesChanged();
  return true;
}

void TProtocol::MarkSourcesChanged() {
  if (Owner && Owner->Data) Owner->Data->SourcesChanged = true;
}

