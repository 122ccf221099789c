#pragma once
// What a bus trace needs of its decoder. The decoders (protocols/) implement
// it; the model knows no decoder of its own.
//
// A decoder writes one run per decoded item into its owner bus's store; the run's
// bus value is a 32-bit item code: 0xFFFFFFFF is idle, bits 24..27 the item kind
// (an index into Labels), bit 31 marks an item without value, the low bits carry
// the value. The parallel decoder stores plain bus values instead.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TWaveForm;
class TStreamWriter;

class TBusDecoder {
public:
  virtual ~TBusDecoder() = default;

  std::string Name;                 // the registry name, as files store it
  uint8_t DataWidth = 0;
  uint8_t AddrWidth = 0;
  TWaveForm* Owner = nullptr;       // the bus trace; it owns this decoder
  std::vector<std::string> Labels;  // label text of each item kind
  // Set while a decoding that the user may cancel runs this decoder; a
  // decoder that takes long looks at it and stops early.
  const std::atomic<bool>* Cancel = nullptr;
  // Set while the decode shares its lines with a view that reads them too
  // (a decode in the background): it then reads them as one reader, in
  // order, and leaves the disk to the view as much as it can.
  bool SharesLines = false;
  // Why the last decode gave no items (a decoder that failed or was
  // cancelled), "" when it did.
  std::string Problem;
  // How far the running decode has come, as a time on the bus, for progress;
  // a decoder that cannot tell leaves it at 0. Written by the decoding thread.
  std::atomic<int64_t> Reached{0};

  // Rebuilds the owner bus's runs from its source traces.
  virtual void Decode() {}
  // A decoder of the same kind and settings with owner Owner, to decode apart
  // from this one (on another thread, or a stretch of the lines); the caller
  // gives Owner its sources. None when the decoder cannot be copied.
  virtual std::unique_ptr<TBusDecoder> CloneFor(TWaveForm& /*Owner*/) const { return nullptr; }
  // Takes over what a decode by From, a clone, leaves besides the bus's runs.
  virtual void TakeDecode(TBusDecoder& From) { Problem = std::move(From.Problem); }
  // Text of one decoded item in the given radix (0 hexadecimal, 1 decimal, 2 binary).
  // Made from the decoder's settings alone: threads that write a bus out call
  // it at the same time.
  virtual std::string ItemText(uint32_t /*Code*/, int /*Radix*/) { return {}; }
  // The longest of the item's texts that Fits, for a decoder that has shorter
  // forms of a text (the view's narrow items); else the shortest, or ItemText.
  virtual std::string ItemTextWithin(uint32_t Code, int Radix, const std::function<bool(const std::string&)>& /*Fits*/) {
    return ItemText(Code, Radix);
  }
  // Time range of first-pass record Index, also selected on the source lines.
  virtual bool GetItemRange(int32_t /*Index*/, int64_t& /*Start*/, int64_t& /*End*/) { return false; }
  // Writes the protocol component (header, label text, settings block).
  virtual bool SaveToStream(TStreamWriter& /*Stream*/) { return true; }
};

// Thrown by a decoder that sees its Cancel set; the decode that catches it
// leaves the bus as a cancelled decode.
struct TDecodeCancelled {};

// Value text of the decoders: hexadecimal with at least MinHexDigits upper-case
// digits and "h", decimal, or BinaryDigits binary digits and "b".
std::string RadixText(uint32_t Value, int Radix, int MinHexDigits, int BinaryDigits);
