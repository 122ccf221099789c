/*
 * Keeps the listeners and the move-only subscriptions that remove them; Notify walks a snapshot of
 * ids, so listeners may come or go while others hear a change.
 */
#include "app/DocumentEvents.h"

#include <algorithm>

// Emptying Other leaves only the new subscription to unsubscribe when destroyed.
TSubscription::TSubscription(TSubscription&& Other) noexcept : Notifier(Other.Notifier), Id(Other.Id) {
  Other.Notifier = nullptr;
}

TSubscription& TSubscription::operator=(TSubscription&& Other) noexcept {
  if (this != &Other) {
    Reset();
    Notifier = Other.Notifier;
    Id = Other.Id;
    Other.Notifier = nullptr;
  }
  return *this;
}

void TSubscription::Reset() {
  if (Notifier) Notifier->Unsubscribe(Id);
  Notifier = nullptr;
}

TSubscription TDocumentNotifier::Subscribe(TDocumentListener Listener) {
  // Ids grow from 1, so an old subscription never removes a newer listener.
  const int id = NextId++;
  Listeners.push_back({id, std::move(Listener)});
  return TSubscription(this, id);
}

void TDocumentNotifier::Unsubscribe(int Id) {
  std::erase_if(Listeners, [Id](const TEntry& E) { return E.Id == Id; });
}

void TDocumentNotifier::Notify(uint32_t Changes) {
  if (Changes == 0) return;
  // By id, so a listener may come or go while the others are told.
  std::vector<int> ids;
  ids.reserve(Listeners.size());
  for (const TEntry& e : Listeners) ids.push_back(e.Id);
  for (int id : ids) {
    auto it = std::find_if(Listeners.begin(), Listeners.end(), [id](const TEntry& E) { return E.Id == id; });
    // One unsubscribed by an earlier listener is skipped; one added during the walk hears nothing
    // this time.
    if (it == Listeners.end()) continue;
    TDocumentListener listener = it->Listener;  // a copy: the entry may go while it runs
    listener(Changes);
  }
}
