#include "model/BusDecoding.h"

#include <algorithm>

#include "model/WaveFormList.h"

namespace {

bool NeedsDecoding(const TWaveForm& T) { return T.IsBus() && T.Decoder && T.Data->SourcesChanged; }

}  // namespace

TBusDecoding::TBusDecoding(TWaveFormList& List) {
  for (int i = 0; i < List.Count(); ++i) {
    TWaveForm* t = List[i];
    if (!NeedsDecoding(*t)) continue;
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
  if (Total() == 0) IsDone.store(true);
}

TBusDecoding::~TBusDecoding() { Wait(); }

void TBusDecoding::Start() {
  if (IsDone.load() || Coordinator.joinable()) return;
  Coordinator = std::thread([this] { Run(); });
}

void TBusDecoding::DecodeOne(TWaveForm& Bus) {
  if (Bus.Decoder) Bus.Decoder->Cancel = &Cancelled;
  Bus.DecodeIfChanged();
  if (Bus.Decoder) Bus.Decoder->Cancel = nullptr;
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

std::vector<TWaveForm*> TBusDecoding::Buses() const {
  std::vector<TWaveForm*> all = First;
  all.insert(all.end(), Later.begin(), Later.end());
  return all;
}

void TBusDecoding::Wait() {
  if (Coordinator.joinable()) Coordinator.join();
  else if (!IsDone.load()) Run();  // never started: decode here
}

void DecodeChangedBuses(TWaveFormList& List) {
  TBusDecoding decoding(List);
  if (decoding.Total() > 1)
    decoding.Start();
  decoding.Wait();
}
