#pragma once
// The protocol registry: one prototype per registry row that yields an object,
// in table order. The protocol chooser lists them; CreateForBus on a
// prototype makes the decoder of a bus.

#include <memory>
#include <string>
#include <vector>

#include "protocols/ProtInfo.h"
#include "protocols/Protocol.h"

// The 25 rows of the registry table, in order.
const std::vector<TProtInfo>& ProtocolTable();

class TProtocolList {
public:
  TProtocolList() = default;
  TProtocolList(const TProtocolList&) = delete;
  TProtocolList& operator=(const TProtocolList&) = delete;

  // The object for a registry row: its class follows from the first four
  // characters of the Name; none for an unknown prefix.
  static std::unique_ptr<TProtocol> CreateFromInfo(const TProtInfo& Info);

  // Builds the prototypes from the registry table.
  void Build();
  void Add(std::unique_ptr<TProtocol> Prototype) { Items.push_back(std::move(Prototype)); }

  // First prototype whose Name equals Name exactly.
  bool FindByName(const std::string& Name, TProtocol*& Entry) const;
  TProtocol* FindByName(const std::string& Name) const;

  int Count() const { return static_cast<int>(Items.size()); }
  TProtocol* operator[](int Index) const { return Items[Index].get(); }
  auto begin() const { return Items.begin(); }
  auto end() const { return Items.end(); }

private:
  std::vector<std::unique_ptr<TProtocol>> Items;
};

// The process-wide registry, built on first use.
TProtocolList& ProtocolRegistry();
