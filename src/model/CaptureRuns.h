#pragma once
// Turns capture records into the run ends of the sixteen channels, one record
// at a time, so a capture can be converted while it arrives.
//
// A record (stamp, data) says the channels hold data from just after the
// stamp's time on. Every channel starts low; a record whose data changes a
// channel ends the channel's run at the record's time. The last record only
// ends the capture: its stamp's time ends every channel's last run and its
// data is not shown. A record that changes nothing adds nothing, so records
// may be given only where the data changes (and the last one).

#include <cstdint>
#include <functional>

class TCaptureRuns {
public:
  // Rate: stamps per microsecond, as TWaveFormList::CheckCapture accepts it.
  // Out receives each run end once it is final, in time order per channel.
  TCaptureRuns(double Rate, std::function<void(int Channel, int64_t End)> Out);

  // The time of a stamp in picoseconds, rounded half to even.
  int64_t TimeOf(uint64_t Stamp) const;
  // The largest stamp whose time fits.
  uint64_t MaxStamp() const { return LargestStamp; }

  // A record; stamps never decrease.
  void Record(uint64_t Stamp, uint32_t Data);
  // The last record lies at Stamp (at or after the last one given): it ends
  // every channel's last run. Nothing is given after it.
  void Close(uint64_t Stamp);

private:
  void ApplyPending();

  long double PsPerStamp;
  uint64_t LargestStamp;
  std::function<void(int, int64_t)> Out;
  uint32_t Levels = 0;  // the channels' levels after the records applied so far
  uint64_t PendingStamp = 0;  // the latest record, applied once a later one shows it is not the last
  uint32_t PendingData = 0;
  bool HasPending = false;
};
