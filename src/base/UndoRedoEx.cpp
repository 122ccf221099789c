/*
 * Keeps undo/redo steps in a ring of Capacity records. Add*Data appends bytes to the record at
 * Slot, and CommitStep closes that step and moves Slot on. Undo moves Slot back and passes that
 * record's undo bytes to OnUndo; Redo passes the redo bytes at Slot to OnRedo and moves forward.
 * Position counts the steps that can be undone and Top marks the end of the redo steps.
 */
#include "base/UndoRedoEx.h"

#include <cstring>

TUndoRedoEx::TUndoRedoEx(uint32_t ACapacity, void* AOwner) : Owner(AOwner) { Reset(ACapacity); }

void TUndoRedoEx::Reset(uint32_t ACapacity) {
  Capacity = ACapacity == 0 ? 1 : ACapacity;  // a ring needs one slot at least
  Position = Slot = Top = 0;
  PendingUndo = PendingRedo = 0;
  PendingWrites = 0;
  Records.assign(Capacity, TURExData{});
  CanUndo = CanRedo = false;
}

void TUndoRedoEx::Append(std::vector<uint8_t>& Array, uint32_t& Pending, uint32_t& Size, const void* Bytes,
                         uint32_t Length) {
  // The buffer only grows, so Size, not the buffer's size, gives the step's valid length.
  if (Array.size() < static_cast<size_t>(Pending) + Length) Array.resize(static_cast<size_t>(Pending) + Length);
  if (Length) std::memcpy(Array.data() + Pending, Bytes, Length);
  Pending += Length;
  Size = Pending;
}

void TUndoRedoEx::AddUndoData(const void* Bytes, uint32_t Length) {
  TURExData& r = Records[Slot];
  Append(r.UndoData, PendingUndo, r.UndoSize, Bytes, Length);
  ++PendingWrites;
}

void TUndoRedoEx::AddRedoData(const void* Bytes, uint32_t Length) {
  TURExData& r = Records[Slot];
  Append(r.RedoData, PendingRedo, r.RedoSize, Bytes, Length);
  ++PendingWrites;
}

void TUndoRedoEx::CommitStep() {
  if (PendingWrites == 0) return;
  PendingWrites = 0;
  // A step that wrote only one side leaves the other side's size from the
  // slot's previous use; it must be empty.
  TURExData& r = Records[Slot];
  r.UndoSize = PendingUndo;
  r.RedoSize = PendingRedo;
  Advance();
  if (Position < Capacity) {
    ++Position;
    // Top follows Position, so a new step drops any steps that could still have been redone.
    Top = Position;
  } else {
    // With Capacity 3, a fourth commit writes into slot 0, and Position stays at 3.
    Top = Position;  // the ring is full: the oldest step was overwritten
  }
  Notify();
}

bool TUndoRedoEx::Undo() {
  if (Position == 0) {
    Notify();
    return false;
  }
  --Position;
  Slot = Slot == 0 ? Capacity - 1 : Slot - 1;
  const TURExData& r = Records[Slot];
  if (OnUndo) OnUndo(this, r.UndoData.data(), r.UndoSize);
  Notify();
  return true;
}

bool TUndoRedoEx::Redo() {
  if (Position >= Top) {
    Notify();
    return false;
  }
  const TURExData& r = Records[Slot];
  if (OnRedo) OnRedo(this, r.RedoData.data(), r.RedoSize);
  ++Position;
  Advance();
  Notify();
  return true;
}

void TUndoRedoEx::Advance() {
  PendingUndo = PendingRedo = 0;
  Slot = Slot + 1 == Capacity ? 0 : Slot + 1;
}

void TUndoRedoEx::Notify() {
  CanRedo = Position < Top;
  CanUndo = Position != 0;
  if (OnChange) OnChange(this, CanUndo, CanRedo);
}
