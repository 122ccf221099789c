/*
 * Attaches a bus decoder read from a settings component to the trace read last. It checks that the
 * trace is a bus and validates the component header, then finds the registry prototype named in
 * that header. It makes a decoder for the bus, lets it read the rest of the record and only then
 * attaches it.
 */
#include "protocols/ProtocolRecord.h"

#include <algorithm>

#include "model/WaveForm.h"
#include "protocols/ProtocolList.h"

void ReadProtocolRecord(TStreamReader& Stream, std::string& Error, const TOLMFileCompID& Header,
                        TWaveForm* LastTrace) {
  if (LastTrace->Data->Kind != wkBus) {
    Error = ProtocolMessages::InvalidPosition;
    return;
  }
  // Dropping the old decoder first means every early return below leaves the trace without one.
  LastTrace->Decoder.reset();

  const int64_t recordStart = Stream.Position();
  const int64_t recordSize = Header.Size();
  uint8_t head[ProtocolHeaderSize];
  if (recordSize < static_cast<int64_t>(ProtocolHeaderSize) ||
      Stream.Read(head, sizeof head) != sizeof head || !CheckOLMFileCompID(Header, head)) {
    Error = ProtocolMessages::IncorrectHeader;
    return;
  }

  TProtocol* prototype = nullptr;
  if (!ProtocolRegistry().FindByName(GetFieldString(head + 16, 65), prototype)) {
    Error = ProtocolMessages::IncorrectId;
    return;
  }
  std::unique_ptr<TProtocol> decoder = prototype->CreateForBus(LastTrace);
  if (!decoder) {
    Error = ProtocolMessages::CreateError;
    return;
  }

  std::string error;
  // The decoder may read only what is left of the record after the header.
  decoder->LimitRecord(recordSize - static_cast<int64_t>(ProtocolHeaderSize));
  decoder->LoadFromStream(Stream, error, head);
  if (!error.empty()) {
    Error = error;
    return;
  }
  LastTrace->Decoder = std::move(decoder);
  // A record longer than its decoder reads (a label length below the size) is
  // passed over whole, so the next component header is read where it starts.
  const int64_t recordEnd = std::min(recordStart + recordSize, Stream.Size());
  if (Stream.Position() < recordEnd) Stream.Seek(recordEnd);
}
