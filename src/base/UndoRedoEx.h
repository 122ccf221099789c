#pragma once
// A generic undo/redo engine. Each step holds two opaque byte blocks, one that
// undoes it and one that redoes it; the owner's handlers apply them. Steps live
// in a ring, so the oldest step is dropped when the ring is full.

#include <cstdint>
#include <functional>
#include <vector>

struct TURExData {
  std::vector<uint8_t> UndoData{0};
  uint32_t UndoSize = 0;
  std::vector<uint8_t> RedoData{0};
  uint32_t RedoSize = 0;
};

class TUndoRedoEx {
public:
  using TChangeEvent = std::function<void(TUndoRedoEx* Sender, bool CanUndo, bool CanRedo)>;
  using TApplyEvent = std::function<void(TUndoRedoEx* Sender, const uint8_t* Data, uint32_t Size)>;

  TUndoRedoEx(uint32_t ACapacity, void* AOwner);

  uint32_t Capacity = 0;
  uint32_t Position = 0;
  uint32_t Slot = 0;
  uint32_t Top = 0;
  std::vector<TURExData> Records;
  void* Owner = nullptr;
  bool CanUndo = false;
  bool CanRedo = false;
  TChangeEvent OnChange;
  TApplyEvent OnUndo;
  TApplyEvent OnRedo;

  void Reset(uint32_t ACapacity);
  void AddUndoData(const void* Bytes, uint32_t Length);
  void AddRedoData(const void* Bytes, uint32_t Length);
  void AddUndoData(const std::vector<uint8_t>& Bytes) { AddUndoData(Bytes.data(), static_cast<uint32_t>(Bytes.size())); }
  void AddRedoData(const std::vector<uint8_t>& Bytes) { AddRedoData(Bytes.data(), static_cast<uint32_t>(Bytes.size())); }
  void CommitStep();
  bool Undo();
  bool Redo();

private:
  void Advance();
  void Notify();
  static void Append(std::vector<uint8_t>& Array, uint32_t& Pending, uint32_t& Size, const void* Bytes,
                     uint32_t Length);

  uint32_t PendingUndo = 0;
  uint32_t PendingRedo = 0;
  int PendingWrites = 0;
};
