#pragma once
// What a document tells the views over it, and the subscription that keeps a
// view listening until it is destroyed. Any number of listeners may listen;
// each hears every change, as a set of flags, in the order they subscribed.

#include <cstdint>
#include <functional>
#include <vector>

enum TDocumentChange : uint32_t {
  dcTraces = 1u << 0,        // traces added, removed, moved, renamed, shown or hidden; bus settings
  dcSamples = 1u << 1,       // sample data edited, buses to decode again
  dcSelection = 1u << 2,     // selected spans of the traces
  dcCurrentRow = 1u << 3,    // the current trace row
  dcCursors = 1u << 4,       // cursors, the marker or the origin
  dcComments = 1u << 5,
  dcMeasurements = 1u << 6,
  dcStateList = 1u << 7,     // columns, range or rows of the state list
  dcWindow = 1u << 8,        // the time window
  dcModified = 1u << 9,
  dcFileName = 1u << 10,
  dcHistory = 1u << 11,      // what Undo, Redo, Back and Forward can do
  dcClipboard = 1u << 12,    // traces were copied to the clipboard
  dcLoaded = 1u << 13,       // a whole document arrived: from a file or a capture
  dcCaret = 1u << 14,        // where a paste goes
  dcPressed = 1u << 15,      // what the commands act on: the pressed cursor and comment, the chosen measurements
  dcPreview = 1u << 16,      // an edit drag's preview moved: draw again, nothing changed yet
  dcAll = (1u << 17) - 1,
};

using TDocumentListener = std::function<void(uint32_t Changes)>;

class TDocumentNotifier;

// Unsubscribes when destroyed; a widget keeps one as a member.
class TSubscription {
public:
  TSubscription() = default;
  TSubscription(TDocumentNotifier* ANotifier, int AId) : Notifier(ANotifier), Id(AId) {}
  TSubscription(TSubscription&& Other) noexcept;
  TSubscription& operator=(TSubscription&& Other) noexcept;
  TSubscription(const TSubscription&) = delete;
  TSubscription& operator=(const TSubscription&) = delete;
  ~TSubscription() { Reset(); }
  void Reset();

private:
  TDocumentNotifier* Notifier = nullptr;
  int Id = 0;
};

class TDocumentNotifier {
public:
  [[nodiscard]] TSubscription Subscribe(TDocumentListener Listener);
  void Unsubscribe(int Id);
  // Tells every listener; one that unsubscribes, or subscribes another, while
  // hearing it does not disturb the others.
  void Notify(uint32_t Changes);
  int Count() const { return static_cast<int>(Listeners.size()); }

private:
  struct TEntry {
    int Id;
    TDocumentListener Listener;
  };
  std::vector<TEntry> Listeners;
  int NextId = 1;
};
