#pragma once
// One trace of a document: a signal (levels of one input channel) or a bus
// (values computed by its decoder from other traces).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "model/WaveFormData.h"
#include "protocols/Protocol.h"

class TWaveFormList;

enum TKeyboardMode : uint8_t { emInsert = 0, emOver = 1 };

using TColor = uint32_t;  // 0x00BBGGRR

class TWaveForm {
public:
  TWaveForm(TWaveFormList* AList, TWaveFormData* AData, uint32_t AId);
  ~TWaveForm();
  TWaveForm(const TWaveForm&) = delete;
  TWaveForm& operator=(const TWaveForm&) = delete;

  int MarginTop = 7;
  int MarginBottom = 7;
  int LowY = 40 - 7 - 1;
  int HighY = 7 - 1;
  TColor BackColor = 0x00FFFFFF;
  int64_t SelStart = 0;
  int64_t SelEnd = 0;
  int TraceHeight = 40;
  int TraceWidth = 100;
  std::function<void(TWaveForm*, int)> OnChange;
  bool Selected = false;
  std::function<void(TWaveForm*, bool)> OnSelect;
  TColor LineColor = 0x00FF0000;
  int Left = 0;
  int Top = 0;
  TWaveFormList* List = nullptr;
  bool Visible = true;
  uint8_t BusDisplay = 0;  // buses: 1 literal, 2 analog
  uint8_t Radix = 0;       // 0 hexadecimal, 1 decimal, 2 binary
  TKeyboardMode EditMode = emOver;
  int32_t HoverRun = 0;
  TWaveFormData* Data = nullptr;  // owned by the list's DataList
  std::unique_ptr<TProtocol> Decoder;
  // Stable identity of the trace within its list; undo records refer to it.
  const uint32_t Id;

  bool IsBus() const { return Data->Kind == wkBus; }

  void SetHeight(int H);
  void SetWidth(int W);
  void SetSize(int W, int H);
  void SetSelected(bool B);
  void SetSelection(bool B, int64_t Start, int64_t End);
  void Changed();
  bool ContainsPoint(int X, int Y) const;

  void ResolveSources();
  std::string RunText(int32_t Index) const;
  int64_t HoverTime() const;
  int64_t HoverDuration() const;
  std::string HoverValueText() const;
  static std::string BinaryText(int Digits, uint64_t Value);
};
