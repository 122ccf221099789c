#pragma once
// Base class of every bus decoder.

#include <cstdint>
#include <string>

class TWaveForm;

class TProtocol {
public:
  virtual ~TProtocol() = default;

  TWaveForm* Owner = nullptr;

  // Rebuilds the owner bus's runs from its source traces.
  virtual void Decode() {}
  // Text of one decoded item in the given radix (0 hex, 1 decimal, 2 binary).
  virtual std::string ItemText(uint32_t /*Code*/, int /*Radix*/) { return {}; }
};
