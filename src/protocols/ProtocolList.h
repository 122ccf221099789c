#pragma once
// The protocol registry: one prototype per registry row that yields an object,
// in table order. The protocol chooser lists them; CreateForBus on a
// prototype makes the decoder of a bus.

#include <memory>
#include <mutex>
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

  // Builds the prototypes from the registry table. The decoder library's
  // rows follow when first needed (a listing, or a name of theirs): loading
  // the library takes longer than decoding most captures.
  void Build();
  void Add(std::unique_ptr<TProtocol> Prototype) { Items.push_back(std::move(Prototype)); }

  // First prototype whose Name equals Name exactly.
  bool FindByName(const std::string& Name, TProtocol*& Entry) const;
  TProtocol* FindByName(const std::string& Name) const;

  int Count() const { return static_cast<int>(All().size()); }
  TProtocol* operator[](int Index) const { return All()[Index].get(); }
  auto begin() const { return All().begin(); }
  auto end() const { return All().end(); }

private:
  const std::vector<std::unique_ptr<TProtocol>>& All() const;
  mutable std::vector<std::unique_ptr<TProtocol>> Items;
  bool LibraryLater = false;
  mutable std::once_flag LibraryAdded;
};

// The process-wide registry, built on first use.
TProtocolList& ProtocolRegistry();
