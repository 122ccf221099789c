#pragma once
// Measurements: small figures pinned to a page that follow their cursors: the
// time between two cursors, a cursor's time from the origin, or the value of
// a group of signals at a cursor.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TCursor;
class TWaveForm;
class TWaveFormList;
class TTimeBase;

enum TMeasureKind : uint8_t {
  mkTimeInterval = 0,
  mkCursorTime = 1,
  mkValueHex = 2,
  mkValueDec = 3,
  mkValueBin = 4,
};

class TMeasurement {
public:
  TCursor* FirstCursor = nullptr;
  TCursor* SecondCursor = nullptr;
  uint8_t MeasureKind = mkTimeInterval;
  std::string Caption;    // text given to the list item when it was made
  std::string ValueText;  // value text last computed
  // Trace ids in the page's trace list; entry 0 is the least significant. 0, or
  // the id of a trace deleted since, reads as a signal that was not resolved.
  std::vector<uint32_t> Signals;
};

// One line of the measurement list: the item owns its measurement.
struct TMeasurementItem {
  std::unique_ptr<TMeasurement> Measurement;
  std::string Caption;      // the item's caption as shown
  std::string ValueColumn;  // the "Value" column in report style
  bool Selected = false;
};

class TMeasurementList {
public:
  // TimeBase gives the page's time origin; Traces the traces the signals name.
  TMeasurementList(const TTimeBase& ATimeBase, const TWaveFormList& ATraces) : TimeBase(ATimeBase), Traces(ATraces) {}

  std::vector<TMeasurementItem> Items;
  bool ReportStyle = false;  // false: list style
  int FocusedIndex = -1;
  std::function<void()> OnRepaint;

  int Count() const { return static_cast<int>(Items.size()); }
  int IndexOf(const TMeasurement* Measurement) const;

  // Signals are the page's traces; nullptr entries, or traces of another
  // list, are kept as unresolved entries.
  TMeasurement* AddMeasurement(TCursor* First, TCursor* Second, const std::vector<TWaveForm*>* Signals,
                               uint8_t Kind);
  std::string UpdateItem(int Index);
  bool EditMeasurement(TMeasurement* Measurement, TCursor* First, const std::vector<TWaveForm*>* Signals,
                       uint8_t Kind, TCursor* Second);
  void DeleteSelectedMeasurements();
  // The trace with this id is being deleted: it leaves every signal list.
  void RemoveTrace(uint32_t TraceId);
  // A cursor is being deleted: no measurement may keep it.
  void RemoveCursor(TCursor* Cursor);
  void CursorMoved(TCursor* Cursor, int64_t Time);
  void SetListStyle(bool Report);
  // Makes Cursor report its moves to this list.
  void ConnectCursor(TCursor* Cursor);

  // The value texts of value measurements at Time, the ids looked up in Traces.
  std::string BinaryText(const std::vector<uint32_t>& Signals, int64_t Time) const;
  std::string DecimalText(const std::vector<uint32_t>& Signals, int64_t Time) const;
  std::string HexText(const std::vector<uint32_t>& Signals, int64_t Time) const;

private:
  // The ids of the given traces; 0 for none or for a trace not in Traces.
  std::vector<uint32_t> SignalIds(const std::vector<TWaveForm*>& Signals) const;
  // The trace of an id, or none when it is 0 or the trace is gone.
  const TWaveForm* Signal(uint32_t Id) const;

  const TTimeBase& TimeBase;
  const TWaveFormList& Traces;
};
