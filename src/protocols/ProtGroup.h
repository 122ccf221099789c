#pragma once
// The registry entries that are not decoders: a protocol group, which stands
// for its members, and "...", which leads back to the group level. What
// choosing them does is the chooser's (protocols/ProtocolChooser.h).

#include "protocols/Protocol.h"

class TProtGroup : public TProtocol {
public:
  explicit TProtGroup(const TProtInfo& Info) : TProtocol(Info) {}
};

class TProtExit : public TProtocol {
public:
  explicit TProtExit(const TProtInfo& Info) : TProtocol(Info) {}
};
