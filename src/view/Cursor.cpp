/*
 * Cursors are owned by a list and report changes through callbacks: OnOrigin sets the view's
 * origin, OnTimeChange informs followers such as measurements, and OnChange, which Add wires to
 * the list, informs the list's listener. Only SetOriginIndex keeps a single origin, by clearing
 * every cursor before marking one. Hit tests pick the last visible cursor within 3 columns of a
 * point.
 */
#include "view/Cursor.h"

#include <algorithm>

#include "base/TimeBase.h"

void TCursor::SetTime(int64_t ATime) {
  Time = ATime;
  // The origin is moved before the followers are told, so they already measure against the new
  // origin.
  if (IsOrigin && OnOrigin) OnOrigin(Time);
  if (OnTimeChange) OnTimeChange(this, Time);
  if (OnChange) OnChange(this);
}

void TCursor::SetIsOrigin(bool AIsOrigin) {
  if (AIsOrigin == IsOrigin) return;
  IsOrigin = AIsOrigin;
  // Losing the origin role reports origin time 0.
  if (OnOrigin) OnOrigin(IsOrigin ? Time : 0);
  if (OnTimeChange) OnTimeChange(this, Time);
}

bool TCursor::Hit(const TTimeBase& TimeBase, int X) const {
  if (!Visible) return false;
  // The ±3 column tolerance is converted to times, so it stays 3 pixels at any zoom.
  return TimeBase.XToTime(X - 3) <= Time && Time <= TimeBase.XToTime(X + 3);
}

int TCursorList::IndexOf(const TCursor* Cursor) const {
  for (int i = 0; i < Count(); ++i)
    if (Items[i].get() == Cursor) return i;
  return -1;
}

TCursor* TCursorList::Add(const std::string& Name, TColor TextColor, TColor Color, int64_t Time) {
  auto cursor = std::make_unique<TCursor>();
  TCursor* c = cursor.get();
  Items.push_back(std::move(cursor));
  // The callbacks are still empty here, so the initial SetTime notifies nobody; OnChange is wired
  // afterwards.
  c->SetTime(Time);
  c->Name = Name;
  c->Color = Color;
  c->Width = 1;
  c->Visible = true;
  c->TextColor = TextColor;
  c->OnChange = [this](TCursor*) {
    if (OnChange) OnChange();
  };
  return c;
}

void TCursorList::Delete(TCursor* Cursor) {
  const int index = IndexOf(Cursor);
  if (index < 0) return;
  // Runs while the cursor is still alive, before erase frees it.
  if (OnDelete) OnDelete(Cursor);
  Items.erase(Items.begin() + index);
}

std::string TCursorList::NextDefaultName() { return "Cursor" + std::to_string(NameCounter++); }

int64_t TCursorList::ClearOrigin() {
  for (auto& c : Items) c->SetIsOrigin(false);
  // Returns the origin time that results, which is always 0.
  return 0;
}

void TCursorList::SetOriginIndex(int Index) {
  ClearOrigin();
  // An index out of range leaves no cursor as the origin.
  if (TCursor* c = At(Index)) c->SetIsOrigin(true);
}

TCursor* TCursorList::FindOrigin() const {
  for (const auto& c : Items)
    if (c->IsOrigin) return c.get();
  return nullptr;
}

TCursor* TCursorList::HitTest(const TTimeBase& TimeBase, int X) {
  for (int i = Count() - 1; i >= 0; --i) {
    if (Items[i]->Hit(TimeBase, X)) {
      CurrentIndex = i;
      return Items[i].get();
    }
  }
  return nullptr;
}
