/*
 * Decides which buses decode on a worker and drives that decoding through start, poll, land and
 * finish; ShowStretch decodes a small window at once for the view. Pending holds at most one
 * TBusDecoding. Poll lands it once it is done, records the ids of the buses that got runs, and
 * then starts on buses still marked SourcesChanged. Landing sets StretchTo to -1, so no earlier
 * stretch window counts as good any more.
 */
#include "model/BackgroundDecoding.h"

#include <algorithm>

#include "base/TimeMath.h"
#include "model/BusDecoding.h"
#include "model/WaveFormList.h"

TBackgroundDecoding::TBackgroundDecoding(TWaveFormList& AList) : List(AList) {}

TBackgroundDecoding::~TBackgroundDecoding() = default;

bool TBackgroundDecoding::Takes(const TWaveForm& Bus) const { return Takes(Bus, 0); }

bool TBackgroundDecoding::Takes(const TWaveForm& Bus, int Depth) const {
  // Buses that read each other in a ring end the walk.
  if (!Bus.IsBus() || !Bus.Decoder || Depth > List.Count()) return false;
  const auto& sources = Bus.Data->Sources;
  // A bus with an unchosen (null) line is never taken.
  if (sources.empty() || std::find(sources.begin(), sources.end(), nullptr) != sources.end()) return false;
  // A bus read by a bus decoding here must be read after it lands.
  for (const TWaveForm* s : sources)
    if (s != &Bus && s->IsBus() && (Decodes(*s) || (s->Data->SourcesChanged && Takes(*s, Depth + 1)))) return true;
  // For example, with From at 1 << 20, a bus whose lines hold one million runs or more is taken.
  return TBusDecoding::SourceRuns(Bus) >= From;
}

bool TBackgroundDecoding::Decodes(const TWaveForm& Bus) const { return Pending && Pending->Decodes(Bus); }

void TBackgroundDecoding::Start() {
  std::vector<TWaveForm*> buses;
  for (int i = 0; i < List.Count(); ++i) {
    TWaveForm* t = List[i];
    if (t->IsBus() && t->Decoder && t->Data->SourcesChanged && Takes(*t)) buses.push_back(t);
  }
  if (buses.empty()) return;
  if (Pending) {
    // If every bus that wants decoding is already part of the pending decoding, it keeps running.
    if (std::all_of(buses.begin(), buses.end(), [this](const TWaveForm* B) { return Pending->Decodes(*B); })) return;
    Pending.reset();  // cancels it
  }
  Pending = std::make_unique<TBusDecoding>(List, buses);
  Pending->Start();
}

double TBackgroundDecoding::Progress() const { return Pending ? Pending->Progress() : 1; }

void TBackgroundDecoding::Land() {
  for (TWaveForm* bus : Pending->Land(List)) {
    bus->StretchTo = -1;
    Landed.push_back(bus->Id);
  }
  Pending.reset();
}

std::vector<uint32_t> TBackgroundDecoding::Poll() {
  if (Pending && Pending->Done()) Land();
  if (!Pending) Start();
  // Hands over the ids gathered since the last call and leaves Landed empty.
  return std::exchange(Landed, {});
}

void TBackgroundDecoding::Finish() {
  if (!Pending) return;
  if (WaitHook) WaitHook(*Pending);
  Pending->Wait();
  Land();
}

bool TBackgroundDecoding::ShowStretch(TWaveForm& Bus, int64_t From, int64_t To) {
  // Runs are already good when the whole decode has landed (SourcesChanged clear) or when the
  // window lies inside the stretch decoded last.
  if (!Bus.Data->SourcesChanged || (Bus.StretchFrom <= From && To <= Bus.StretchTo)) return true;
  // A bus that reads a bus waits for that one's whole decode.
  const auto& sources = Bus.Data->Sources;
  if (std::any_of(sources.begin(), sources.end(), [](const TWaveForm* S) { return S && S->IsBus(); })) return false;
  const int64_t width = std::max<int64_t>(To - From, 1);
  // With From 100 and To 200, the width is 100: the lines are decoded over -100..400, and 0..300
  // is then marked good, so small scrolls reuse the result.
  const int64_t first = SaturatingAdd(From, -2 * width), last = SaturatingAdd(To, 2 * width);
  if (TBusDecoding::SourceRuns(Bus, first, last) > StretchRuns) return false;
  TBusDecoding stretch(List, {&Bus}, first, last);
  stretch.Wait();  // here, now
  if (stretch.Land(List).empty()) return false;
  Bus.StretchFrom = SaturatingAdd(From, -width);
  Bus.StretchTo = SaturatingAdd(To, width);
  return true;
}
