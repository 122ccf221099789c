/*
 * Trace methods for selection and change callbacks, for turning a bus's stored source positions
 * into traces, for the texts of runs, and for decoding a bus on demand. Run texts take a bus value
 * from Data->BusValues, 0 when the index lies past it, and format it through the Decoder or,
 * without one, as a level or through RadixText. Decoding can be handed to the list's background
 * decoder, which DecodeIfChanged finishes first and DecodeForView starts.
 */
#include "model/WaveForm.h"

#include "model/BackgroundDecoding.h"
#include "model/WaveFormList.h"

TWaveForm::TWaveForm(TWaveFormList* AList, TWaveFormData* AData, uint32_t AId)
    : List(AList), Data(AData), Id(AId) {}

TWaveForm::~TWaveForm() = default;

void TWaveForm::SetSelected(bool B) {
  // OnSelect fires only when the flag really changes.
  if (B == Selected) return;
  Selected = B;
  if (OnSelect) OnSelect(this, B);
}

void TWaveForm::SetSelection(bool B, int64_t Start, int64_t End) {
  // The callback runs before the bounds are stored, so an OnSelect handler still sees the old
  // SelStart and SelEnd.
  SetSelected(B);
  SelStart = Start;
  SelEnd = End;
}

void TWaveForm::Changed() {
  if (OnChange) OnChange(this, 1);
}

void TWaveForm::ResolveSources() {
  if (Data->HasStoredSources) {
    Data->Sources.clear();
    // Each stored index names the trace at that position in List.
    for (int32_t index : Data->StoredSourceIndices) {
      TWaveForm* trace = (index >= 0 && index < List->Count()) ? (*List)[index] : nullptr;
      Data->Sources.push_back(trace);  // nullptr keeps the line position of an empty entry
    }
    // Cleared so a later call keeps the resolved Sources and only flags a new decode.
    Data->StoredSourceIndices.clear();
    Data->HasStoredSources = false;
  }
  // Decoded by its next user, or by the document's decoding of all buses.
  Data->SourcesChanged = true;
}

std::string TWaveForm::RunText(int32_t Index) const {
  if (Index < 0 || Index >= Data->RunCount()) return {};
  if (Decoder) {
    const uint32_t value = static_cast<size_t>(Index) < Data->BusValues.size() ? Data->BusValues[Index] : 0;
    return Decoder->ItemText(value, Radix);
  }
  // A signal without decoder: odd runs are high, even runs low.
  return Index % 2 ? "1" : "0";
}

std::string TWaveForm::RunTextWithin(int32_t Index, const std::function<bool(const std::string&)>& Fits) const {
  if (!Decoder || Index < 0 || Index >= Data->RunCount()) return RunText(Index);
  const uint32_t value = static_cast<size_t>(Index) < Data->BusValues.size() ? Data->BusValues[Index] : 0;
  return Decoder->ItemTextWithin(value, Radix, Fits);
}

int64_t TWaveForm::RunEndTime(int32_t Run) const {
  int64_t t = 0;
  return Data->RunEnd(Run, t) ? t : 0;
}

int64_t TWaveForm::RunDuration(int32_t Run) const {
  int64_t end = 0;
  if (!Data->RunEnd(Run, end)) return 0;
  // Run 0 starts at time 0; a later run starts one after the previous end, e.g. ends 9 and 24 give
  // run 1 a length of 15.
  return Run == 0 ? end : end - Data->RunEnds[Run - 1];
}

std::string TWaveForm::RunValueText(int32_t Run) const {
  if (Run < 0 || Run >= Data->RunCount()) return {};
  const uint32_t value = static_cast<size_t>(Run) < Data->BusValues.size() ? Data->BusValues[Run] : 0;
  if (Decoder) return Decoder->ItemText(value, Radix);
  // Without a decoder, the binary form gets one digit per source line.
  return RadixText(value, Radix, 1, static_cast<int>(Data->Sources.size()));
}

std::string TWaveForm::BinaryText(int Digits, uint64_t Value) {
  // Capped because shifting a 64-bit value by 64 or more is undefined; Digits of 0 or less gives
  // an empty string.
  if (Digits > 64) Digits = 64;
  std::string s;
  for (int bit = Digits - 1; bit >= 0; --bit) s += ((Value >> bit) & 1) ? '1' : '0';
  return s;
}

void TWaveForm::DecodeIfChanged() {
  if (!Decoder || !Data || Data->Kind != wkBus || !Data->SourcesChanged) return;
  // The flag is checked again after the background decoding finishes, so a second decode runs only
  // if it is still set.
  if (List && List->Background && List->Background->Decodes(*this)) List->Background->Finish();
  if (Data->SourcesChanged) Decoder->Decode();
}

bool TWaveForm::DecodeForView(int64_t From, int64_t To) {
  if (!Decoder || !Data || Data->Kind != wkBus || !Data->SourcesChanged) return true;
  TBackgroundDecoding* background = List ? List->Background.get() : nullptr;
  // Only while the background decoder works on this trace does ShowStretch decide the answer;
  // otherwise the bus is decoded here at once and counts as ready.
  if (background && background->Takes(*this)) {
    background->Start();
    if (background->Decodes(*this)) return background->ShowStretch(*this, From, To);
  }
  Decoder->Decode();
  return true;
}

std::string RadixText(uint32_t Value, int Radix, int MinHexDigits, int BinaryDigits) {
  switch (Radix) {
    // Radix 0 gives hexadecimal with an "h" suffix, 1 decimal, any other value binary with "b";
    // e.g. 255 with MinHexDigits 4 gives "00FFh".
    case 0: {
      static const char digits[] = "0123456789ABCDEF";
      std::string s;
      // do-while so that 0 still yields one digit.
      do {
        s.insert(s.begin(), digits[Value & 15]);
        Value >>= 4;
      } while (Value);
      if (static_cast<int>(s.size()) < MinHexDigits) s.insert(0, MinHexDigits - s.size(), '0');
      return s + "h";
    }
    case 1:
      return std::to_string(Value);
    default:
      return TWaveForm::BinaryText(BinaryDigits, Value) + "b";
  }
}
