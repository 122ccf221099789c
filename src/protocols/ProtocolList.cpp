/*
 * Builds the process-wide protocol registry. On the first call of ProtocolRegistry, the built-in
 * table becomes objects. The decoder library's entries are appended only on the first call of All.
 * A lookup by Name scans the built-in items, and scans All only for library names, so looking up a
 * built-in name never loads the library.
 */
#include "protocols/ProtocolList.h"

#include "protocols/ProtocolClasses.h"
#include "protocols/SrdProtocol.h"

const std::vector<TProtInfo>& ProtocolTable() {
  // The order is the order of the combo box and of the group lists. Rows 5 and 6
  // share the Name "gproaser"; a lookup by Name finds row 5.
  static const std::vector<TProtInfo> table = {
      {"gproall", "All Protocols", "Select a protocol", {pgAll}, {pgGroup}, 0, 0},
      {"gproi2c", "I2C Protocol", "", {pgI2C}, {pgGroup}, 0, 0},
      {"gprospi", "SPI Protocol", "", {pgSPI}, {pgGroup}, 0, 0},
      {"gpromw", "Microwire Protocol", "", {pgMicrowire}, {pgGroup}, 0, 0},
      {"gproaser", "Asynchronous Serial Protocol", "", {pgASer}, {pgGroup}, 0, 0},
      {"gproaser", "Parallel Protocol", "", {pgParallel}, {pgGroup}, 0, 0},
      {"miwi_93c46", "93C46 x 8", "Microwire 128 x 8", {}, {pgAll, pgMicrowire}, 8, 7},
      {"miwi_93c46x16", "93C46 x 16", "Microwire 64 x 16", {}, {pgAll, pgMicrowire}, 16, 6},
      {"miwi_93s46", "93S46", "Microwire 64 x 16", {}, {pgAll, pgMicrowire}, 16, 6},
      {"miwi_93c56", "93C56 x 8", "Microwire 256 x 8", {}, {pgAll, pgMicrowire}, 8, 9},
      {"miwi_93c56x16", "93C56 x 16", "Microwire 128 x 16", {}, {pgAll, pgMicrowire}, 16, 8},
      {"miwi_93S56", "93S56", "Microwire 128 x 16", {}, {pgAll, pgMicrowire}, 16, 8},
      {"miwi_93C66", "93C66 X 8", "Microwire 512 x 8", {}, {pgAll, pgMicrowire}, 8, 9},
      {"miwi_93C66x16", "93C66 X 16", "Microwire 256 x 16", {}, {pgAll, pgMicrowire}, 16, 8},
      {"miwi_93S66", "93S66", "Microwire 256 x 16", {}, {pgAll, pgMicrowire}, 16, 8},
      {"miwi_93C76", "93C76 X 8", "Microwire 1K x 8", {}, {pgAll, pgMicrowire}, 8, 11},
      {"miwi_93C76x16", "93C76 X 16", "Microwire 512 x 16", {}, {pgAll, pgMicrowire}, 16, 10},
      {"miwi_93C86", "93C86 X 8", "Microwire 2K x 8", {}, {pgAll, pgMicrowire}, 8, 11},
      {"miwi_93C86x16", "93C86 X 16", "Microwire 1K x 16", {}, {pgAll, pgMicrowire}, 16, 10},
      {"miwi_7002", "7002", "Microwire 16 x 16", {}, {pgAll, pgMicrowire}, 16, 6},
      {"i2cx_i2c", "I2C", "I2C Protocol", {}, {pgAll, pgI2C}, 8, 7},
      {"spix_spi", "SPI 0,0", "SPI Protocol", {}, {pgAll, pgSPI}, 8, 7},
      {"aser_1", "Asynchronous Serial Protocol", "Asynchronous Serial Protocol", {}, {pgAll, pgASer}, 0, 0},
      {"para_1", "Parallel Protocol", "Parallel Protocol", {}, {pgAll, pgParallel}, 0, 0},
      {"exit", "...", "", {}, {pgExit}, 0, 0},
  };
  return table;
}

std::unique_ptr<TProtocol> TProtocolList::CreateFromInfo(const TProtInfo& Info) {
  return NewProtocolByPrefix(Info);
}

void TProtocolList::Build() {
  Items.clear();
  for (const TProtInfo& info : ProtocolTable())
    if (auto p = CreateFromInfo(info)) Items.push_back(std::move(p));
  // Only marks the library as pending; its rows are added by the first call of All.
  LibraryLater = true;
}

const std::vector<std::unique_ptr<TProtocol>>& TProtocolList::All() const {
  // The decoder library's, after a group entry of their own.
  if (LibraryLater)
    std::call_once(LibraryAdded, [this] {
      for (const TProtInfo& info : SrdProtocolTable())
        if (auto p = CreateFromInfo(info)) Items.push_back(std::move(p));
    });
  return Items;
}

bool TProtocolList::FindByName(const std::string& Name, TProtocol*& Entry) const {
  // Only the library's names wait for the library.
  const bool library = Name.rfind(kSrdPrefix, 0) == 0;
  // A built-in name scans only Items, so it never finds a library entry. The first match wins, so
  // a Name used by two rows finds the earlier one.
  for (const auto& p : library ? All() : Items)
    if (p->Name == Name) {
      Entry = p.get();
      return true;
    }
  return false;
}

TProtocol* TProtocolList::FindByName(const std::string& Name) const {
  TProtocol* p = nullptr;
  return FindByName(Name, p) ? p : nullptr;
}

TProtocolList& ProtocolRegistry() {
  static TProtocolList registry;
  // The static initializer runs Build once, on the first call, after registry has been
  // constructed.
  static const bool built = (registry.Build(), true);
  (void)built;
  return registry;
}
