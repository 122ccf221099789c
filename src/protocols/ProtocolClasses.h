#pragma once
// The class of a registry entry by the first four characters of its Name.

#include <memory>
#include <string_view>

#include "protocols/ProtInfo.h"

class TProtocol;

// A new object of the class for Info's Name prefix, none for an unknown prefix.
std::unique_ptr<TProtocol> NewProtocolByPrefix(const TProtInfo& Info);
