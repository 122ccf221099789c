#pragma once
// Makes the marks of a mapped document's long signals that the cache did not
// have, on a thread of its own, so that the next look at the whole capture
// (and the next open of the file) need not read the runs all over. Reading
// every mark's page of a long file from the disk takes a while; the view
// draws from the runs until the marks are there.

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "file/RunMarksCache.h"
#include "model/RunEnds.h"

class TMappedFile;
class TWaveFormList;

class TRunMarksJob {
public:
  // Starts on the signals of Traces whose run ends lie in Mapping (the file
  // Path) and have no marks; nullptr when there are none, no cache folder is
  // set, or the file is not there.
  static std::unique_ptr<TRunMarksJob> Start(const std::string& Path, std::shared_ptr<const TMappedFile> Mapping,
                                             TWaveFormList& Traces);
  // Stops the thread where it is.
  ~TRunMarksJob();
  TRunMarksJob(const TRunMarksJob&) = delete;
  TRunMarksJob& operator=(const TRunMarksJob&) = delete;

  bool Done() const { return Finished.load(std::memory_order_acquire); }
  // Once done: gives the marks to the signals that still show the same runs,
  // and keeps them in the cache if the file is still the one opened. True
  // when the job is over (it can then go).
  bool Poll(TWaveFormList& Traces);

private:
  TRunMarksJob() = default;
  void Run();

  struct TLine {
    uint32_t TraceId = 0;
    uint64_t Offset = 0;  // of its run ends in the file
    TRunEnds Ends;        // a view of them that stays whatever the trace does
    std::shared_ptr<TRunMarks> Marks;
  };
  std::string Path;
  TFileIdentity Identity;
  std::shared_ptr<const TMappedFile> Mapping;
  std::vector<TLine> Lines;
  std::atomic<bool> Cancel{false};
  std::atomic<bool> Finished{false};
  std::thread Worker;
};
