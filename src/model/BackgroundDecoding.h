#pragma once
// Large buses decode on worker threads while the document is shown and
// edited. Until a bus's whole decode lands, the view asks for the stretch it
// shows, which is decoded at once from the lines cut to it; users of the whole
// bus (state list, export, search) wait for it, or show it once it landed.
//
// Everything here runs on the thread that owns the list; only the decoding
// itself runs on the workers, on copies (model/BusDecoding.h).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TBusDecoding;
class TWaveForm;
class TWaveFormList;

class TBackgroundDecoding {
 public:
  explicit TBackgroundDecoding(TWaveFormList& List);
  ~TBackgroundDecoding();  // cancels the decoding under way
  TBackgroundDecoding(const TBackgroundDecoding&) = delete;
  TBackgroundDecoding& operator=(const TBackgroundDecoding&) = delete;

  // Buses whose lines hold fewer runs decode where they are needed, at once.
  size_t From = size_t{1} << 20;
  // The most source runs a stretch for the view may hold.
  size_t StretchRuns = size_t{1} << 19;
  // Called before a user of a whole bus waits for the decoding: shows its
  // progress (and may cancel it) until it is done.
  std::function<void(TBusDecoding&)> WaitHook;

  // Whether Bus decodes here rather than at once: a bus with a decoder that
  // can be copied, all its lines chosen, and many runs on them (or a bus
  // that reads such a bus).
  bool Takes(const TWaveForm& Bus) const;
  // Decodes the buses that ask for it and that it takes. A decoding under way
  // that misses one of them is cancelled and started again with all.
  void Start();
  bool Busy() const { return Pending != nullptr; }
  bool Decodes(const TWaveForm& Bus) const;
  // 0 to 1; 1 when nothing is decoding.
  double Progress() const;
  // Once the decoding is done, gives its buses their runs and starts on the
  // buses that changed meanwhile. Returns the ids of the buses that got their
  // runs here or in Finish since the last call.
  std::vector<uint32_t> Poll();
  // Waits for the decoding (through WaitHook) and gives its buses their runs.
  void Finish();
  // Makes sure Bus, decoding here, has runs for the stretch From..To: decoded
  // at once from its lines cut around it, unless they hold too many runs.
  // True when its runs are good there.
  bool ShowStretch(TWaveForm& Bus, int64_t From, int64_t To);

 private:
  bool Takes(const TWaveForm& Bus, int Depth) const;
  void Land();

  TWaveFormList& List;
  std::unique_ptr<TBusDecoding> Pending;
  std::vector<uint32_t> Landed;
};
