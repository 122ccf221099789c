#include "model/BusDecoding.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "base/MappedFile.h"
#include "model/BackgroundDecoding.h"
#include "model/ReadAhead.h"
#include "model/WaveFormList.h"

namespace {

bool NeedsDecoding(const TWaveForm& T) {
  if (!T.IsBus() || !T.Decoder || !T.Data->SourcesChanged) return false;
  // A bus decoding in the background is left to that decoding.
  return !(T.List && T.List->Background && T.List->Background->Decodes(T));
}

// The first run of Ends that reaches Time.
size_t RunAt(const TRunEnds& Ends, int64_t Time) {
  return static_cast<size_t>(std::lower_bound(Ends.begin(), Ends.end(), Time) - Ends.begin());
}

int64_t SourcesEnd(const TWaveForm& Bus) {
  int64_t end = 0;
  for (const TWaveForm* s : Bus.Data->Sources)
    if (s && !s->Data->RunEnds.empty()) end = std::max(end, s->Data->RunEnds.back());
  return end;
}

}  // namespace

TBusDecoding::TBusDecoding(TWaveFormList& List) {
  std::vector<TWaveForm*> targets;
  for (int i = 0; i < List.Count(); ++i)
    if (NeedsDecoding(*List[i])) targets.push_back(List[i]);
  Classify(targets);
}

TBusDecoding::TBusDecoding(TWaveFormList& List, const std::vector<TWaveForm*>& Buses, int64_t From, int64_t To)
    : OnCopies(true), Cut(From != INT64_MIN || To != INT64_MAX), CutFrom(From), CutTo(To) {
  std::vector<TWaveForm*> targets;
  for (TWaveForm* bus : Buses) {
    if (!bus->IsBus() || !bus->Decoder || List.TraceById(bus->Id) != bus) continue;
    bus->Data->PurgeSources();
    TWaveForm* copy = CopyOf(bus, Buses);
    if (!copy || !copy->Decoder) continue;
    TOriginal o{bus->Id, bus, bus->Decoder.get(), bus->Data->Sources, {}, copy};
    // Taken after the copies were made: sharing moves a trace's own runs.
    for (const TWaveForm* s : o.Sources)
      o.SourceStates.push_back(s ? TOriginal::TState{s->Data->RunEnds.Span().data(), s->Data->RunEnds.size(),
                                                     s->Data->Revision}
                                 : TOriginal::TState{nullptr, 0, 0});
    Originals.push_back(std::move(o));
    targets.push_back(copy);
  }
  Classify(targets);
}

void TBusDecoding::Classify(const std::vector<TWaveForm*>& Targets) {
  for (TWaveForm* t : Targets) {
    const auto& sources = t->Data->Sources;
    const bool readsBus = std::any_of(sources.begin(), sources.end(), [](const TWaveForm* S) { return S && S->IsBus(); });
    (readsBus ? Later : First).push_back(t);
  }
  // A bus that reads another waiting bus comes after it (list order among equals).
  std::vector<TWaveForm*> ordered;
  while (!Later.empty()) {
    auto ready = std::find_if(Later.begin(), Later.end(), [this](const TWaveForm* T) {
      return std::none_of(T->Data->Sources.begin(), T->Data->Sources.end(), [this, T](const TWaveForm* S) {
        return S != T && std::find(Later.begin(), Later.end(), S) != Later.end();
      });
    });
    if (ready == Later.end()) ready = Later.begin();  // a cycle: list order
    ordered.push_back(*ready);
    Later.erase(ready);
  }
  Later = std::move(ordered);
  for (TWaveForm* t : Targets) Ends[t] = SourcesEnd(*t);
  if (Total() == 0) IsDone.store(true);
}

TWaveForm* TBusDecoding::CopyOf(TWaveForm* Trace, const std::vector<TWaveForm*>& Buses) {
  if (!Trace) return nullptr;
  if (auto it = Copies.find(Trace); it != Copies.end()) return it->second.Trace.get();
  TCopy& c = Copies[Trace];  // in the map before its sources, so that a cycle ends here
  const TWaveFormData& from = *Trace->Data;
  c.Data = std::make_unique<TWaveFormData>();
  TWaveFormData& to = *c.Data;
  to.Kind = from.Kind;
  to.Name = from.Name;
  to.Channel = from.Channel;
  to.LastLevel = from.LastLevel;
  to.MaxBusValue = from.MaxBusValue;
  c.Trace = std::make_unique<TWaveForm>(Trace->List, c.Data.get(), Trace->Id);
  TWaveForm* copy = c.Trace.get();

  if (Trace->Decoder && std::find(Buses.begin(), Buses.end(), Trace) != Buses.end()) {
    copy->Decoder = Trace->Decoder->CloneFor(*copy);
    to.SourcesChanged = true;
    std::vector<TWaveForm*> sources;
    for (TWaveForm* s : from.Sources) sources.push_back(CopyOf(s, Buses));
    to.Sources = std::move(sources);
    return copy;
  }
  // The runs as they are now. Cut to a stretch, a line starts at a low run
  // some runs before it, so that levels and a decoder's step stay in order.
  TRunEnds& ends = Trace->Data->RunEnds;
  size_t first = 0, count = ends.size();
  if (Cut) {
    constexpr size_t lead = 64;
    first = RunAt(ends, CutFrom);
    first = first > lead ? first - lead : 0;
    first -= first % 2;
    const size_t last = std::min(ends.size(), RunAt(ends, CutTo) + lead);
    count = last > first ? last - first : 0;
  }
  to.RunEnds = ends.Share(first, count);
  if (from.Kind == wkBus && first < from.BusValues.size())
    to.BusValues.assign(from.BusValues.begin() + first,
                        from.BusValues.begin() + std::min(from.BusValues.size(), first + count));
  return copy;
}

size_t TBusDecoding::SourceRuns(const TWaveForm& Bus, int64_t From, int64_t To) {
  size_t runs = 0;
  for (const TWaveForm* s : Bus.Data->Sources) {
    if (!s) continue;
    const TRunEnds& ends = s->Data->RunEnds;
    runs += From == INT64_MIN && To == INT64_MAX ? ends.size() : RunAt(ends, To) - RunAt(ends, From);
  }
  return runs;
}

TBusDecoding::~TBusDecoding() {
  if (OnCopies) Cancel();
  Wait();
}

void TBusDecoding::Start() {
  if (IsDone.load() || Coordinator.joinable()) return;
  Coordinator = std::thread([this] { Run(); });
}

void TBusDecoding::DecodeOne(TWaveForm& Bus) {
  if (Bus.Decoder && Bus.Data->SourcesChanged) {
    // A decoder reads its lines through: from a mapped file, ahead of it. A
    // decode in place has the document to itself: long lines also have their
    // pages touched ahead on another core, in large pages. One on copies
    // shares the lines (and the disk) with the view.
    std::vector<TRunEndsSpan> lines;
    for (const TWaveForm* s : Bus.Data->Sources)
      if (s) {
        lines.push_back(s->Data->RunEnds.Span());
        TMappedFile::WillRead(lines.back().data(), 8 * lines.back().size(), !OnCopies);
      }
    Bus.Decoder->Cancel = &Cancelled;
    Bus.Decoder->SharesLines = OnCopies;
    Bus.Decoder->Reached.store(0);
    std::optional<TReadAhead> ahead;
    if (!OnCopies && TReadAhead::Worth(lines)) ahead.emplace(std::move(lines), Bus.Decoder->Reached);
    // A copy is decoded straight away: its list belongs to another thread.
    if (OnCopies)
      Bus.Decoder->Decode();
    else
      Bus.DecodeIfChanged();
    Bus.Decoder->Cancel = nullptr;
  }
  if (Bus.Decoder) Bus.Decoder->Reached.store(INT64_MAX);
}

void TBusDecoding::Run() {
  auto work = [this] {
    for (size_t i; (i = Next.fetch_add(1)) < First.size();) {
      DecodeOne(*First[i]);
      FinishedCount.fetch_add(1);
    }
  };
  const size_t helpers =
      std::min<size_t>(First.size(), std::max(1u, std::thread::hardware_concurrency())) - (First.empty() ? 0 : 1);
  std::vector<std::thread> workers;
  for (size_t i = 0; i < helpers; ++i) workers.emplace_back(work);
  work();
  for (auto& w : workers) w.join();
  for (TWaveForm* t : Later) {
    DecodeOne(*t);
    FinishedCount.fetch_add(1);
  }
  IsDone.store(true);
}

double TBusDecoding::Progress() const {
  if (IsDone.load()) return 1;
  double sum = 0;
  for (const auto& [bus, end] : Ends) {
    const int64_t reached = bus->Decoder ? bus->Decoder->Reached.load(std::memory_order_relaxed) : 0;
    if (reached == INT64_MAX)
      sum += 1;
    else if (end > 0)
      sum += std::clamp(static_cast<double>(reached) / static_cast<double>(end), 0.0, 1.0);
  }
  return Ends.empty() ? 1 : sum / static_cast<double>(Ends.size());
}

std::vector<TWaveForm*> TBusDecoding::Buses() const {
  if (OnCopies) {
    std::vector<TWaveForm*> all;
    for (const TOriginal& o : Originals) all.push_back(o.Bus);
    return all;
  }
  std::vector<TWaveForm*> all = First;
  all.insert(all.end(), Later.begin(), Later.end());
  return all;
}

bool TBusDecoding::Decodes(const TWaveForm& Bus) const {
  if (OnCopies)
    return std::any_of(Originals.begin(), Originals.end(), [&Bus](const TOriginal& O) { return O.Bus == &Bus; });
  return std::find(First.begin(), First.end(), &Bus) != First.end() ||
         std::find(Later.begin(), Later.end(), &Bus) != Later.end();
}

void TBusDecoding::Wait() {
  if (Coordinator.joinable()) Coordinator.join();
  else if (!IsDone.load()) Run();  // never started: decode here
}

std::vector<TWaveForm*> TBusDecoding::Land(TWaveFormList& List) {
  std::vector<TWaveForm*> landed;
  if (!OnCopies || !IsDone.load()) return landed;
  std::unordered_set<const TWaveForm*> done;
  // In decoding order, so that a bus that reads another lands after it.
  std::vector<TWaveForm*> order = First;
  order.insert(order.end(), Later.begin(), Later.end());
  for (TWaveForm* copy : order) {
    const auto o = std::find_if(Originals.begin(), Originals.end(), [copy](const TOriginal& O) { return O.Copy == copy; });
    TWaveForm* bus = List.TraceById(o->Id);
    if (bus != o->Bus || bus->Decoder.get() != o->Decoder || bus->Data->Sources != o->Sources) continue;
    bool same = true;
    for (size_t i = 0; i < o->Sources.size() && same; ++i) {
      const TWaveForm* s = o->Sources[i];
      if (!s) continue;
      if (Decodes(*s))
        same = done.count(s) > 0;  // decoded here: good when it landed
      else
        same = TOriginal::TState{s->Data->RunEnds.Span().data(), s->Data->RunEnds.size(), s->Data->Revision} ==
               o->SourceStates[i];
    }
    if (!same) continue;  // changed since: it decodes again
    TWaveFormData& from = *copy->Data;
    TWaveFormData& to = *bus->Data;
    if (from.SourcesChanged) {
      // The decoder wrote nothing (lines missing): the bus keeps its runs,
      // as after a decode in place.
      if (!Cut) to.SourcesChanged = false;
      continue;
    }
    to.RunEnds = std::move(from.RunEnds);
    to.BusValues = std::move(from.BusValues);
    to.MaxBusValue = from.MaxBusValue;
    to.ScanIndex = from.ScanIndex;
    ++to.Revision;
    to.SourcesChanged = Cut;  // a stretch is not the whole bus
    bus->Decoder->TakeDecode(*copy->Decoder);
    done.insert(bus);
    landed.push_back(bus);
  }
  return landed;
}

void DecodeChangedBuses(TWaveFormList& List) {
  TBusDecoding decoding(List);
  if (decoding.Total() > 1)
    decoding.Start();
  decoding.Wait();
}
