/*
 * Keeps a list of cursor-based measurements and turns each one into a caption with a value text.
 * The value is one of three things: the time between two cursors, a cursor's time from the time
 * origin, or the levels of a group of signals at the first cursor's time shown as hex, decimal or
 * binary. AddMeasurement and EditMeasurement store the cursors, kind and signal ids, recompute the
 * item through UpdateItem, and hook each cursor so that moving it recomputes every item using it.
 * Signals are held as ids and looked up in Traces on each update. ReportStyle decides whether the
 * value goes in its own column or after " = " in the caption.
 */
#include "measure/Measurement.h"

#include <algorithm>
#include <limits>

#include "base/TimeBase.h"
#include "base/TimeMath.h"
#include "model/WaveForm.h"
#include "model/WaveFormList.h"
#include "view/Cursor.h"
#include "view/TimeText.h"

namespace {

// '0', '1', or a blank where the signal has no data.
char LevelChar(const TWaveForm* Signal, int64_t Time) {
  // Gives a blank when the signal is null or has no Data.
  return Signal && Signal->Data ? Signal->Data->LevelCharAt(Time) : ' ';
}

// The cursor part of an item's caption.
std::string CursorNames(const TMeasurement& M) {
  std::string names = M.FirstCursor ? M.FirstCursor->Name : std::string();
  // Only the interval kind names both cursors. A missing second cursor leaves an empty name after
  // the dash.
  if (M.MeasureKind == mkTimeInterval) names += " - " + (M.SecondCursor ? M.SecondCursor->Name : std::string());
  return names;
}

}  // namespace

// Linear search by pointer identity. It returns -1 when the measurement is not found, and
// UpdateItem treats that as out of range.
int TMeasurementList::IndexOf(const TMeasurement* Measurement) const {
  for (int i = 0; i < Count(); ++i)
    if (Items[i].Measurement.get() == Measurement) return i;
  return -1;
}

TMeasurement* TMeasurementList::AddMeasurement(TCursor* First, TCursor* Second,
                                               const std::vector<TWaveForm*>* Signals, uint8_t Kind) {
  auto m = std::make_unique<TMeasurement>();
  m->FirstCursor = First;
  m->SecondCursor = Second;
  m->MeasureKind = Kind;
  if (Signals) m->Signals = SignalIds(*Signals);
  TMeasurement* result = m.get();
  TMeasurementItem item;
  // If either cursor is null, UpdateItem returns early, so the item keeps this caption copied from
  // the new measurement.
  item.Caption = m->Caption;
  item.Measurement = std::move(m);
  Items.push_back(std::move(item));
  UpdateItem(Count() - 1);
  // Assigning OnTimeChange replaces any earlier handler, so a cursor reports only to the list that
  // connected it last.
  ConnectCursor(First);
  ConnectCursor(Second);
  return result;
}

std::string TMeasurementList::UpdateItem(int Index) {
  if (Index < 0 || Index >= Count()) return {};
  TMeasurementItem& item = Items[Index];
  TMeasurement& m = *item.Measurement;
  // Nothing is recomputed while a cursor is missing, even for value kinds that read only the first
  // cursor.
  if (!m.FirstCursor || !m.SecondCursor) return item.Caption;

  std::string caption = CursorNames(m);
  const int64_t time = m.FirstCursor->Time;
  switch (m.MeasureKind) {
    case mkTimeInterval:
      // The result is first minus second: with the first cursor at 500 and the second at 200, the
      // text is Norm(300).
      m.ValueText = Norm(SaturatingSub(time, m.SecondCursor->Time));
      break;
    case mkCursorTime:
      m.ValueText = Norm(SaturatingSub(time, TimeBase.TimeOrigin));
      break;
    case mkValueHex:
      m.ValueText = HexText(m.Signals, time);
      break;
    case mkValueDec:
      m.ValueText = DecimalText(m.Signals, time);
      break;
    case mkValueBin:
      m.ValueText = BinaryText(m.Signals, time);
      break;
    default:
      break;  // an unknown kind keeps its last value
  }
  if (ReportStyle)
    item.ValueColumn = m.ValueText;
  else
    caption += " = " + m.ValueText;
  item.Caption = caption;
  return caption;
}

bool TMeasurementList::EditMeasurement(TMeasurement* Measurement, TCursor* First,
                                       const std::vector<TWaveForm*>* Signals, uint8_t Kind, TCursor* Second) {
  if (!Measurement) return false;
  Measurement->FirstCursor = First;
  Measurement->SecondCursor = Second;
  Measurement->MeasureKind = Kind;
  if (Signals) Measurement->Signals = SignalIds(*Signals);
  // For a measurement not in this list, IndexOf gives -1 and no item is updated, but its fields
  // are still changed and its cursors connected.
  UpdateItem(IndexOf(Measurement));
  ConnectCursor(First);
  ConnectCursor(Second);
  return true;
}

void TMeasurementList::DeleteSelectedMeasurements() {
  // Compacts in place. With items 0 to 3, item 1 selected and item 3 focused, the kept items shift
  // down and focus moves to 2. If the focused item is deleted, focus becomes -1.
  int focused = FocusedIndex;
  int kept = 0;
  for (int i = 0; i < Count(); ++i) {
    if (Items[i].Selected) {
      if (i == FocusedIndex) focused = -1;
      continue;
    }
    if (i == FocusedIndex) focused = kept;
    if (kept != i) Items[kept] = std::move(Items[i]);
    ++kept;
  }
  // Shrinks only after all moves, so the moved-from tail is dropped.
  Items.resize(static_cast<size_t>(kept));
  FocusedIndex = focused;
}

void TMeasurementList::RemoveTrace(uint32_t TraceId) {
  if (!TraceId) return;  // 0 marks unresolved entries, which stay
  for (int i = 0; i < Count(); ++i) {
    auto& signals = Items[i].Measurement->Signals;
    // std::erase returns how many ids it removed, so only measurements that held this id are
    // recomputed. Duplicate entries all go.
    if (std::erase(signals, TraceId)) UpdateItem(i);  // the value shows what is left
  }
}

void TMeasurementList::RemoveCursor(TCursor* Cursor) {
  if (!Cursor) return;
  for (auto& item : Items) {
    TMeasurement& m = *item.Measurement;
    if (m.FirstCursor != Cursor && m.SecondCursor != Cursor) continue;
    // The measurement stays, named as before but without a value: it measures nothing now.
    const std::string names = CursorNames(m);
    // The names are taken before the pointers are cleared, so the caption keeps both cursor names.
    if (m.FirstCursor == Cursor) m.FirstCursor = nullptr;
    if (m.SecondCursor == Cursor) m.SecondCursor = nullptr;
    m.ValueText.clear();
    if (ReportStyle) {
      item.Caption = names;
      item.ValueColumn.clear();
    } else {
      item.Caption = names + " = ";
    }
  }
}

// The time argument is unused, because UpdateItem reads each cursor's Time itself.
void TMeasurementList::CursorMoved(TCursor* Cursor, int64_t /*Time*/) {
  if (!Cursor) return;
  for (int i = 0; i < Count(); ++i) {
    const TMeasurement& m = *Items[i].Measurement;
    if (m.FirstCursor == Cursor || m.SecondCursor == Cursor) UpdateItem(i);
  }
}

void TMeasurementList::SetListStyle(bool Report) {
  ReportStyle = Report;
  for (int i = 0; i < Count(); ++i) UpdateItem(i);
  // Repaints once, after every item is recomputed.
  if (OnRepaint) OnRepaint();
}

void TMeasurementList::ConnectCursor(TCursor* Cursor) {
  if (!Cursor) return;
  // The handler captures this, so it calls into this list when the cursor moves.
  Cursor->OnTimeChange = [this](TCursor* C, int64_t Time) { CursorMoved(C, Time); };
}

std::vector<uint32_t> TMeasurementList::SignalIds(const std::vector<TWaveForm*>& Signals) const {
  std::vector<uint32_t> ids;
  ids.reserve(Signals.size());
  // Ids are only unique within one list: a stranger's id could name one of ours.
  for (const TWaveForm* s : Signals) ids.push_back(s && Traces.TraceById(s->Id) == s ? s->Id : 0);
  return ids;
}

const TWaveForm* TMeasurementList::Signal(uint32_t Id) const {
  // Id 0 marks an unresolved signal and is never looked up.
  return Id ? Traces.TraceById(Id) : nullptr;
}

std::string TMeasurementList::BinaryText(const std::vector<uint32_t>& Signals, int64_t Time) const {
  // Each level goes in front, so the last entry ends up leftmost; an unresolved
  // entry is marked at the right end.
  std::string text;
  for (const uint32_t id : Signals) {
    if (const TWaveForm* s = Signal(id))
      text.insert(text.begin(), LevelChar(s, Time));
    else
      text += 'x';
  }
  // An empty signal list gives an empty string. Signals [A=1, B=0] build "1", then "01", then
  // "01b".
  if (!text.empty()) text += 'b';
  return text;
}

std::string TMeasurementList::DecimalText(const std::vector<uint32_t>& Signals, int64_t Time) const {
  uint64_t value = 0;
  // The last entry is most significant. For [A=1, B=0], B gives 0, then A gives 0*2+1, so the text
  // is "1". Any missing or non-binary level gives "N/A", and an empty list gives "0".
  for (auto it = Signals.rbegin(); it != Signals.rend(); ++it) {
    const TWaveForm* s = Signal(*it);
    if (!s) return "N/A";
    const char c = LevelChar(s, Time);
    if (c != '0' && c != '1') return "N/A";
    value = value * 2 + static_cast<uint64_t>(c - '0');
  }
  return std::to_string(value);
}

std::string TMeasurementList::HexText(const std::vector<uint32_t>& Signals, int64_t Time) const {
  // Groups of four from the most significant signal down; a short last group
  // makes one more digit of its own levels.
  std::string text;
  unsigned digit = 0;
  int inGroup = 0;
  // For [A=1, B=0, C=1, D=1, E=0], the walk E, D, C, B fills one group as 0110, giving 6. A is
  // left alone in a short group, giving 1, so the result is "61h".
  for (auto it = Signals.rbegin(); it != Signals.rend(); ++it) {
    const TWaveForm* s = Signal(*it);
    if (!s) {
      text.clear();  // not counted in the group
      continue;
    }
    const char c = LevelChar(s, Time);
    if (c == '0' || c == '1')
      digit = digit * 2 + static_cast<unsigned>(c - '0');
    else
      text.clear();  // counted in the group, but adds nothing to the digit
    if (++inGroup == 4) {
      text += "0123456789ABCDEF"[digit & 15];
      digit = 0;
      inGroup = 0;
    }
  }
  if (inGroup) text += "0123456789ABCDEF"[digit & 15];
  // An empty signal list ends here as "N/A".
  if (text.empty()) return "N/A";
  return text + 'h';
}
