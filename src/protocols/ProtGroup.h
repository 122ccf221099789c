#pragma once
// The registry entries that are not decoders: a protocol group, which lists its
// members in the group frame, and "...", which leads back to the group level.

#include "protocols/Protocol.h"

class TProtGroupFrame;

class TProtGroup : public TProtocol {
public:
  explicit TProtGroup(const TProtInfo& Info) : TProtocol(Info) {}

  TProtGroupFrame* Frame = nullptr;  // the group frame shown last

  void ShowSettings(TBusDialog& ADialog) override;
  // A click on item Index of the group frame's list: switch the combo box to
  // the member level with that entry selected.
  void ProtocolListClick(TBusDialog& ADialog, int Index);
};

class TProtExit : public TProtocol {
public:
  explicit TProtExit(const TProtInfo& Info) : TProtocol(Info) {}

  void ShowSettings(TBusDialog& ADialog) override;
};
