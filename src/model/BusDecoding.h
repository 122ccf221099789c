#pragma once
// Decodes the buses of a trace list that ask for it, one task per bus on
// worker threads. A bus that reads another bus waits until that one is done.
// While it runs, nothing else may touch the list.

#include <atomic>
#include <thread>
#include <vector>

class TWaveForm;
class TWaveFormList;

class TBusDecoding {
 public:
  explicit TBusDecoding(TWaveFormList& List);
  ~TBusDecoding();  // waits
  TBusDecoding(const TBusDecoding&) = delete;
  TBusDecoding& operator=(const TBusDecoding&) = delete;

  void Start();
  bool Done() const { return IsDone.load(); }
  int Total() const { return static_cast<int>(First.size() + Later.size()); }
  int Finished() const { return FinishedCount.load(); }
  // The buses this decoding decodes, in list order within each round.
  std::vector<TWaveForm*> Buses() const;
  void Wait();
  // Asks the buses being decoded to stop; the ones not started yet are left
  // for later. Decoders that stop early say so on their bus.
  void Cancel() { Cancelled.store(true); }
  bool WasCancelled() const { return Cancelled.load(); }

 private:
  void Run();
  void DecodeOne(TWaveForm& Bus);
  std::vector<TWaveForm*> First;  // read signals only: decoded side by side
  std::vector<TWaveForm*> Later;  // read other buses: decoded in list order after the first
  std::atomic<size_t> Next{0};
  std::atomic<int> FinishedCount{0};
  std::atomic<bool> IsDone{false};
  std::atomic<bool> Cancelled{false};
  std::thread Coordinator;
};

// Decodes them all before returning.
void DecodeChangedBuses(TWaveFormList& List);
