#pragma once
// Decodes buses on worker threads, one task per bus. A bus that reads another
// bus waits until that one is done.
//
// In place, the buses of a list that ask for it are decoded, and nothing else
// may touch the list meanwhile. On copies, each bus is decoded on a copy of
// itself that reads snapshots of its sources (optionally cut to a stretch of
// time): the list stays free to be shown, edited and changed, and Land moves
// the results into the buses that are still as they were.

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <unordered_map>
#include <vector>

class TWaveForm;
class TWaveFormData;
class TWaveFormList;

class TBusDecoding {
 public:
  // In place: the buses of List that ask for decoding.
  explicit TBusDecoding(TWaveFormList& List);
  // On copies of Buses, buses of List with a decoder that can be copied;
  // the copies' lines are cut to the runs around From..To.
  TBusDecoding(TWaveFormList& List, const std::vector<TWaveForm*>& Buses, int64_t From = INT64_MIN,
               int64_t To = INT64_MAX);
  ~TBusDecoding();  // cancels work on copies, then waits
  TBusDecoding(const TBusDecoding&) = delete;
  TBusDecoding& operator=(const TBusDecoding&) = delete;

  void Start();
  bool Done() const { return IsDone.load(); }
  int Total() const { return static_cast<int>(First.size() + Later.size()); }
  int Finished() const { return FinishedCount.load(); }
  // How far the decoding has come, 0 to 1, by the decoders' progress where
  // they tell it, else by the buses finished.
  double Progress() const;
  // The buses this decoding decodes, in list order within each round (the
  // list's own buses also when it decodes copies).
  std::vector<TWaveForm*> Buses() const;
  bool Decodes(const TWaveForm& Bus) const;
  void Wait();
  // Asks the buses being decoded to stop; the ones not started yet are left
  // for later. Decoders that stop early say so on their bus.
  void Cancel() { Cancelled.store(true); }
  bool WasCancelled() const { return Cancelled.load(); }

  // Once done, on copies: gives each bus of List that is still as it was
  // (same decoder, same sources, none of them changed since) what its copy
  // decoded, and returns those buses. A bus whose copy was cut to a stretch
  // keeps asking for a whole decode.
  std::vector<TWaveForm*> Land(TWaveFormList& List);

  // Source runs, of all lines of Bus, within a stretch (all for INT64_MIN..INT64_MAX).
  static size_t SourceRuns(const TWaveForm& Bus, int64_t From = INT64_MIN, int64_t To = INT64_MAX);

 private:
  struct TCopy {
    std::unique_ptr<TWaveFormData> Data;
    std::unique_ptr<TWaveForm> Trace;
  };
  // What a bus decoded on a copy was like when its copy was made.
  struct TOriginal {
    uint32_t Id = 0;
    TWaveForm* Bus = nullptr;
    const void* Decoder = nullptr;
    std::vector<TWaveForm*> Sources;
    // Each source's runs as they were: where they lay, how many, and the
    // revision of a bus's values.
    struct TState {
      const void* Ends;
      size_t Count;
      uint64_t Revision;
      bool operator==(const TState&) const = default;
    };
    std::vector<TState> SourceStates;
    TWaveForm* Copy = nullptr;
  };

  void Classify(const std::vector<TWaveForm*>& Targets);
  TWaveForm* CopyOf(TWaveForm* Trace, const std::vector<TWaveForm*>& Buses);
  void Run();
  void DecodeOne(TWaveForm& Bus);

  std::vector<TWaveForm*> First;  // read signals only: decoded side by side
  std::vector<TWaveForm*> Later;  // read other buses: decoded in list order after the first
  std::atomic<size_t> Next{0};
  std::atomic<int> FinishedCount{0};
  std::atomic<bool> IsDone{false};
  std::atomic<bool> Cancelled{false};
  std::thread Coordinator;
  std::unordered_map<const TWaveForm*, int64_t> Ends;  // the last source end of each bus decoded

  // On copies only.
  bool OnCopies = false;
  bool Cut = false;
  int64_t CutFrom = INT64_MIN, CutTo = INT64_MAX;
  std::unordered_map<const TWaveForm*, TCopy> Copies;
  std::vector<TOriginal> Originals;
};

// Decodes them all before returning.
void DecodeChangedBuses(TWaveFormList& List);
