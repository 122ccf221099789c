/*
 * Owns the document's traces in display order and hands each new one a fresh id, a store from
 * DataList, the list's keyboard mode and callbacks that forward its change and select events to
 * the list's own OnChange and OnTraceSelect. Adding, inserting and deleting call Changed; moving
 * and the height, visibility and selection setters do not. Delete also recomputes EndTime, which
 * ComputeEndTime takes from the last run end of every store.
 */
#include "model/WaveFormList.h"

#include <algorithm>

#include "model/BackgroundDecoding.h"
#include "model/ItemsControl.h"

TWaveFormList::TWaveFormList() = default;

TWaveFormList::~TWaveFormList() {
  Background.reset();  // its workers stop first
  // Decoders refer to other traces; drop them before any trace goes.
  for (auto& t : Items) t->Decoder.reset();
}

int TWaveFormList::IndexOf(const TWaveForm* Trace) const {
  for (int i = 0; i < Count(); ++i)
    if (Items[i].get() == Trace) return i;
  return -1;
}

// NextId only grows, so a deleted trace's id finds nothing here; edit records of that trace are
// then skipped by the undo and redo block handlers.
TWaveForm* TWaveFormList::TraceById(uint32_t Id) const {
  for (const auto& t : Items)
    if (t->Id == Id) return t.get();
  return nullptr;
}

void TWaveFormList::Changed(int Flag) {
  if (OnChange) OnChange(this, Flag);
}

// The store is made for the trace and the callbacks are wired before the trace reaches Items, so
// it is complete when AddSignal or InsertSignal places it.
std::unique_ptr<TWaveForm> TWaveFormList::MakeTrace() {
  auto trace = std::make_unique<TWaveForm>(this, nullptr, NextId++);
  trace->Data = DataList.NewData(trace.get());
  trace->EditMode = KeyboardMode;
  Wire(trace.get());
  return trace;
}

void TWaveFormList::Wire(TWaveForm* Trace) {
  Trace->OnChange = [this](TWaveForm*, int Flag) { Changed(Flag); };
  Trace->OnSelect = [this](TWaveForm* T, bool B) {
    if (OnTraceSelect) OnTraceSelect(T, B);
  };
}

TWaveForm* TWaveFormList::AddSignal() {
  auto trace = MakeTrace();
  Items.push_back(std::move(trace));
  Changed();
  return Items.back().get();
}

// Index may equal Count, which appends; anything outside 0 .. Count returns nullptr and makes no
// trace.
TWaveForm* TWaveFormList::InsertSignal(int Index) {
  if (Index < 0 || Index > Count()) return nullptr;
  auto trace = MakeTrace();
  TWaveForm* result = trace.get();
  Items.insert(Items.begin() + Index, std::move(trace));
  Changed();
  return result;
}

TWaveForm* TWaveFormList::AddBusTrace() {
  TWaveForm* trace = AddSignal();
  trace->Data->Kind = wkBus;
  trace->Data->Channel = 16;
  trace->BusDisplay = 1;
  return trace;
}

// The store leaves DataList before the trace is destroyed; EndTime is recomputed because the
// deleted trace may have held the latest run end.
void TWaveFormList::Delete(int Index) {
  if (Index < 0 || Index >= Count()) return;
  TWaveForm* trace = Items[Index].get();
  DataList.RemoveTrace(trace);
  trace->Data = nullptr;
  Items.erase(Items.begin() + Index);
  EndTime = ComputeEndTime();
  Changed();
}

// To is the index in the final order: with four traces, From 0 and To 2 erase the first (three
// left) and insert it at 2, so it ends third.
void TWaveFormList::Move(int From, int To) {
  if (From < 0 || From >= Count() || To < 0 || To >= Count() || From == To) return;
  auto trace = std::move(Items[From]);
  Items.erase(Items.begin() + From);
  Items.insert(Items.begin() + To, std::move(trace));
}

void TWaveFormList::SetTraceHeight(int Index, int H) {
  if (Index >= 0 && Index < Count()) Items[Index]->Height = H;
}

void TWaveFormList::SetVisible(int Index, bool B) {
  if (Index >= 0 && Index < Count()) Items[Index]->Visible = B;
}

void TWaveFormList::SetKeyboardMode(TKeyboardMode M) {
  KeyboardMode = M;
  for (auto& t : Items) t->EditMode = M;
}

void TWaveFormList::DeselectAll() {
  for (auto& t : Items) t->SetSelected(false);
}

void TWaveFormList::SelectAll(int64_t Start, int64_t End) {
  for (auto& t : Items) t->SetSelection(true, Start, End);
}

bool TWaveFormList::AnySelected() const {
  return std::any_of(Items.begin(), Items.end(), [](const auto& t) { return t->Selected; });
}

// Start and End are only narrowed, never set fresh, so the caller seeds them; they stay untouched
// and false is returned when nothing is selected.
bool TWaveFormList::SelectionBounds(int64_t& Start, int64_t& End) const {
  bool any = false;
  for (const auto& t : Items) {
    if (!t->Selected) continue;
    any = true;
    Start = std::min(Start, t->SelStart);
    End = std::max(End, t->SelEnd);
  }
  return any;
}

TWaveForm* TWaveFormList::CurrentTrace() const {
  return CurrentIndex >= 0 && CurrentIndex < Count() ? Items[CurrentIndex].get() : nullptr;
}

// Stores without runs are skipped; with none left the end is 0. Stores ending at 40 and 25 give
// 40.
int64_t TWaveFormList::ComputeEndTime() const {
  int64_t end = 0;
  bool any = false;
  for (const auto& t : Items) {
    if (t->Data->RunEnds.empty()) continue;
    end = any ? std::max(end, t->Data->RunEnds.back()) : t->Data->RunEnds.back();
    any = true;
  }
  return end;
}

void TWaveFormList::ResolveAllSources() {
  for (auto& t : Items)
    if (t->IsBus()) t->ResolveSources();
}

void TWaveFormList::MarkAllChanged() {
  for (auto& t : Items) t->Data->SourcesChanged = true;
}

bool TWaveFormList::HasChannel(int C) const {
  return std::any_of(Items.begin(), Items.end(), [C](const auto& t) { return t->Data->Channel == C; });
}

// Built from the last trace up, so the bottom trace's character comes first; a bus contributes a
// space.
std::string TWaveFormList::LevelsText(int64_t Time) const {
  std::string s;
  for (int i = Count() - 1; i >= 0; --i) {
    const TWaveForm* t = Items[i].get();
    s += t->IsBus() ? ' ' : t->Data->LevelCharAt(Time);
  }
  return s;
}

void TWaveFormList::FillCheckList(TItemsControl& Box) const {
  Box.Clear();
  for (const auto& t : Items) Box.AddItem(t->Data->Name, t.get(), t->Visible);
}

void TWaveFormList::FillSignalCombo(TItemsControl& Combo) const {
  Combo.Clear();
  for (const auto& t : Items)
    if (!t->IsBus()) Combo.AddItem(t->Data->Name, t.get());
  Combo.SetText("");
}

void TWaveFormList::FillListBox(TItemsControl& Box, bool SignalsOnly) const {
  Box.Clear();
  for (const auto& t : Items)
    if (!SignalsOnly || !t->IsBus()) Box.AddItem(t->Data->Name, t.get());
}
