/*
 * Implements the run store of a trace and the list that owns the stores. AddSample builds runs
 * from samples; FindRun answers the time lookups that LevelFrom, LevelCharFrom and LevelCharAt
 * build on, while RunEnd and RunBounds read a run by index. TWaveFormDataList hands out new stores
 * with a counter-based name and the lowest free channel, and RemoveTrace deletes a trace's store
 * after taking the trace out of every bus's Sources.
 */
#include "model/WaveFormData.h"

#include <algorithm>

#include "model/WaveForm.h"

void TWaveFormData::Clear() {
  RunEnds.clear();
  BusValues.clear();
  ++Revision;
}

bool TWaveFormData::AddSample(uint32_t Bits, uint32_t Mask, int64_t Time) {
  const bool level = (Bits & Mask) != 0;
  // A first sample that is high gets a zero-length low run ending at 0, so high runs keep odd
  // indices: high at time 5 gives ends {0, 5}.
  if (RunEnds.empty()) {
    if (level) AppendRun(0);  // the leading low run
    AppendRun(Time);
    LastLevel = level;
  } else if (level == LastLevel) {
    // An unchanged level only moves the last end, so runs are added only at level changes.
    RunEnds.Mutable().back() = Time;
  } else {
    AppendRun(Time);
    LastLevel = level;
  }
  return true;
}

int32_t TWaveFormData::FindRun(int32_t Start, int64_t Time) const {
  const int32_t count = RunCount();
  if (Start < 0) Start = 0;
  // Start past the last run answers RunCount at once; a run at Start that already reaches Time
  // answers without a search.
  if (Start >= count) return count;
  if (RunEnds[Start] >= Time) return Start;
  // RunEnds never decreases, so the first end >= Time is a lower bound.
  int64_t lo = Start;
  int64_t hi = count;
  if (const TRunMarks* marks = RunEnds.Marks()) {
    // The marks narrow the search to the runs between two of them, so a
    // mapped file is read in one place instead of all over.
    const std::vector<int64_t>& m = marks->Ends;
    // The bounds treat mark j as the end of run j*Stride; first rounds Start up to the next mark,
    // so marks before Start are ignored, e.g. with a stride of 4, Start 5 gives first 2.
    const uint64_t first = (static_cast<uint64_t>(Start) + TRunMarks::Stride - 1) / TRunMarks::Stride;
    const auto at = std::lower_bound(m.begin() + static_cast<ptrdiff_t>(first), m.end(), Time);
    const auto k = static_cast<uint64_t>(at - m.begin());
    // k equal to m.size() means no mark reaches Time and hi stays RunCount; k equal to first keeps
    // lo at Start.
    if (k < m.size()) hi = static_cast<int64_t>(k * TRunMarks::Stride);
    if (k > first) lo = static_cast<int64_t>((k - 1) * TRunMarks::Stride + 1);
  }
  auto it = std::lower_bound(RunEnds.begin() + lo, RunEnds.begin() + hi, Time);
  return static_cast<int32_t>(it - RunEnds.begin());
}

char TWaveFormData::LevelCharAt(int64_t Time) const {
  int32_t index = 0;
  return LevelCharFrom(index, Time);
}

char TWaveFormData::LevelCharFrom(int32_t& Index, int64_t Time) const {
  const int level = LevelFrom(Index, Time);
  return level < 0 ? ' ' : static_cast<char>('0' + level);
}

int TWaveFormData::LevelFrom(int32_t& Index, int64_t Time) const {
  Index = FindRun(Index, Time);
  // Past the last run there is no data: -1, shown as a space, and Index stays at RunCount.
  if (Index >= RunCount()) return -1;
  return Index % 2;
}

bool TWaveFormData::RunEnd(int32_t Index, int64_t& Time) const {
  // The unsigned compare also rejects a negative Index.
  if (static_cast<uint32_t>(Index) >= static_cast<uint32_t>(RunCount())) return false;
  Time = RunEnds[Index];
  return true;
}

bool TWaveFormData::RunBounds(int32_t Index, int64_t& Start, int64_t& End) const {
  if (static_cast<uint32_t>(Index) >= static_cast<uint32_t>(RunCount())) return false;
  End = RunEnds[Index];
  Start = Index == 0 ? 0 : RunEnds[Index - 1] + 1;
  // A run ending at the previous end would start after it ends; e.g. ends {3, 3} give run 1 Start
  // 4, clamped to 3.
  if (End < Start) Start = End;
  return true;
}

std::string TWaveFormData::DisplayName() const {
  // Only channels 0..15 get the "(ChN)" suffix; -1 or 16 shows the name alone.
  if (Channel >= 0 && Channel <= 15) return Name + " (Ch" + std::to_string(Channel) + ")";
  return Name;
}

void TWaveFormData::PurgeSources() {
  if (!Owner) return;
  // Drops sources whose store is no longer in the owner list; nullptr line placeholders stay.
  std::erase_if(Sources, [this](TWaveForm* t) { return t && !Owner->Contains(t->Data); });
}

TWaveFormData* TWaveFormDataList::NewData(TWaveForm* /*Trace*/) {
  auto data = std::make_unique<TWaveFormData>();
  data->Owner = this;
  data->Name = NextSignalName();
  data->Channel = FreeChannel();
  Items.push_back(std::move(data));
  return Items.back().get();
}

std::string TWaveFormDataList::NextSignalName() { return "Signal" + std::to_string(NameCounter++); }

std::string TWaveFormDataList::NextBusName() { return "Bus" + std::to_string(NameCounter++); }

int TWaveFormDataList::FreeChannel() const {
  uint32_t used = 0;
  // One bit per channel 0..15 in use; the first clear bit is the answer, 16 when all are taken.
  for (const auto& d : Items)
    if (d->Channel >= 0 && d->Channel <= 15) used |= 1u << d->Channel;
  for (int c = 0; c < 16; ++c)
    if (!(used & (1u << c))) return c;
  return 16;
}

bool TWaveFormDataList::Contains(const TWaveFormData* Data) const {
  return std::any_of(Items.begin(), Items.end(), [Data](const auto& d) { return d.get() == Data; });
}

void TWaveFormDataList::RemoveTrace(TWaveForm* Trace) {
  for (const auto& d : Items) {
    if (d->Kind != wkBus) continue;
    const auto before = d->Sources.size();
    std::erase(d->Sources, Trace);
    // Erasing moves later sources up a line, so only a bus that lost a source is flagged for a new
    // decode.
    if (d->Sources.size() != before) d->SourcesChanged = true;
  }
  // The unique_ptr frees the store, so Trace->Data no longer points to a live store.
  std::erase_if(Items, [Trace](const auto& d) { return d.get() == Trace->Data; });
}
