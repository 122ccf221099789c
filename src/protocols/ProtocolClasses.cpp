/*
 * Picks a registry entry's class from the first four characters of its Name. A fixed table of
 * prefixes paired with factory functions is searched, and the matching factory builds the object
 * from the entry's info.
 */
#include "protocols/ProtocolClasses.h"

#include "protocols/ASerProt.h"
#include "protocols/I2CProt.h"
#include "protocols/MWProt.h"
#include "protocols/ParallelProt.h"
#include "protocols/ProtGroup.h"
#include "protocols/SPIProt.h"
#include "protocols/SrdProtocol.h"

namespace {

template <typename T>
std::unique_ptr<TProtocol> Make(const TProtInfo& Info) {
  return std::make_unique<T>(Info);
}

struct TPrefixClass {
  std::string_view Prefix;
  std::unique_ptr<TProtocol> (*Create)(const TProtInfo&);
};

// One line per class.
constexpr TPrefixClass PrefixClasses[] = {
    {"gpro", &Make<TProtGroup>},
    {"miwi", &Make<TMWProt>},
    {"i2cx", &Make<TI2CProt>},
    {"spix", &Make<TSPIProt>},
    {"aser", &Make<TASerProt>},
    {"para", &Make<TParallelProt>},
    {"exit", &Make<TProtExit>},
    {"srd:", &Make<TSrdProtocol>},
};

}  // namespace

std::unique_ptr<TProtocol> NewProtocolByPrefix(const TProtInfo& Info) {
  const std::string_view prefix = std::string_view(Info.Name).substr(0, 4);
  // A Name shorter than four characters never matches any class.
  if (prefix.size() < 4) return nullptr;
  for (const auto& c : PrefixClasses)
    if (c.Prefix == prefix) return c.Create(Info);
  return nullptr;
}
