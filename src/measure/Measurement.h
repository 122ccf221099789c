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
  std::vector<TWaveForm*> Signals;  // entry 0 is the least significant; nullptr: not resolved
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
  // TimeBase gives the page's time origin.
  explicit TMeasurementList(const TTimeBase& ATimeBase) : TimeBase(ATimeBase) {}

  std::vector<TMeasurementItem> Items;
  bool ReportStyle = false;  // false: list style
  int FocusedIndex = -1;
  std::function<void()> OnRepaint;

  int Count() const { return static_cast<int>(Items.size()); }
  int IndexOf(const TMeasurement* Measurement) const;

  TMeasurement* AddMeasurement(TCursor* First, TCursor* Second, const std::vector<TWaveForm*>* Signals,
                               uint8_t Kind);
  std::string UpdateItem(int Index);
  bool EditMeasurement(TMeasurement* Measurement, TCursor* First, const std::vector<TWaveForm*>* Signals,
                       uint8_t Kind, TCursor* Second);
  void DeleteSelectedMeasurements();
  void RemoveTrace(TWaveForm* Trace);
  // A cursor is being deleted: no measurement may keep it.
  void RemoveCursor(TCursor* Cursor);
  void CursorMoved(TCursor* Cursor, int64_t Time);
  void SetListStyle(bool Report);
  // Makes Cursor report its moves to this list.
  void ConnectCursor(TCursor* Cursor);

  // The value texts of value measurements at Time.
  static std::string BinaryText(const std::vector<TWaveForm*>& Signals, int64_t Time);
  static std::string DecimalText(const std::vector<TWaveForm*>& Signals, int64_t Time);
  static std::string HexText(const std::vector<TWaveForm*>& Signals, int64_t Time);

private:
  const TTimeBase& TimeBase;
};
