#pragma once
// The dialogs that change traces: bus properties, signal properties and
// visibility, made once and reused, so each keeps its last choices.

#include "view/ui/SignalPropForm.h"
#include "view/ui/VisibilityForm.h"
#include "protocols/ui/BusPropForm.h"

struct TTraceDialogs {
  TBusPropForm Bus;
  TSignalPropForm Signal;
  TSignalBusVisibilityForm Visibility;
};
