#pragma once
// The dialogs that change traces: bus properties, signal properties and
// visibility, made once and reused, so each keeps its last choices.

#include "app/ui/SignalPropForm.h"
#include "app/ui/VisibilityForm.h"
#include "protocols/ui/BusPropForm.h"

struct TTraceDialogs {
  TBusPropForm Bus;
  TSignalPropForm Signal;
  TSignalBusVisibilityForm Visibility;
};
