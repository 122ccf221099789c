/*
 * Builds, off the caller's thread, the marks of a mapped file's long signals and hands them back.
 * Start chooses the signals whose run ends lie in the mapping and have no marks, records each
 * one's offset and a shared view of its ends, then starts the worker. Run takes every Stride-th
 * end of each line and sets Finished at the end. Poll, on the caller's thread, joins the worker,
 * gives the marks to signals that still show the same runs and stores them in the cache. The
 * destructor cancels and joins.
 */
#include "file/RunMarksJob.h"

#include "base/MappedFile.h"
#include "model/WaveFormList.h"

std::unique_ptr<TRunMarksJob> TRunMarksJob::Start(const std::string& Path, std::shared_ptr<const TMappedFile> Mapping,
                                                  TWaveFormList& Traces) {
  if (!Mapping || RunMarksFolder().empty()) return nullptr;
  std::unique_ptr<TRunMarksJob> job(new TRunMarksJob());
  // A size that differs from the mapping means the file changed after it was mapped.
  if (!FileIdentityOf(Path, job->Identity) || job->Identity.Size != Mapping->Size()) return nullptr;
  const uint8_t* first = Mapping->Data();
  for (int i = 0; i < Traces.Count(); ++i) {
    TWaveForm& trace = *Traces[i];
    TRunEnds& ends = trace.Data->RunEnds;
    const uint8_t* at = ends.Span().data();
    // Only ends inside the mapping have a file offset; at - first means nothing for others.
    if (trace.IsBus() || !ends.IsView() || ends.Marks() || ends.size() < TRunMarks::FromRuns || at < first ||
        at >= first + Mapping->Size())
      continue;
    // The shared view keeps the ends readable even if the trace drops or replaces its runs.
    job->Lines.push_back({trace.Id, static_cast<uint64_t>(at - first), ends.Share(), nullptr});
  }
  if (job->Lines.empty()) return nullptr;
  job->Path = Path;
  job->Mapping = std::move(Mapping);
  // The worker starts only after every field is set; the raw pointer lives as long as the job
  // because the destructor joins first.
  job->Worker = std::thread([j = job.get()] { j->Run(); });
  return job;
}

TRunMarksJob::~TRunMarksJob() {
  Cancel = true;
  if (Worker.joinable()) Worker.join();
}

void TRunMarksJob::Run() {
  for (TLine& line : Lines) {
    auto marks = std::make_shared<TRunMarks>();
    marks->Ends.reserve(TRunMarks::CountFor(line.Ends.size()));
    for (size_t i = 0; i < line.Ends.size(); i += TRunMarks::Stride) {
      if (Cancel.load(std::memory_order_relaxed)) break;
      marks->Ends.push_back(line.Ends[i]);
    }
    // A line cut short keeps null Marks, and Poll skips it.
    if (Cancel) break;
    line.Marks = std::move(marks);
  }
  // This release pairs with the acquire in Done, so Poll sees every line's Marks.
  Finished.store(true, std::memory_order_release);
}

bool TRunMarksJob::Poll(TWaveFormList& Traces) {
  if (!Done()) return false;
  if (Worker.joinable()) Worker.join();
  // A file cut short meanwhile read zeros where its pages went: such marks
  // are worth nothing.
  if (Mapping->Damaged()) return true;
  TFileRunMarks kept;
  for (TLine& line : Lines) {
    if (!line.Marks) continue;
    // Kept for the cache even when the trace is gone, since the entry is keyed by the file, not by
    // the trace.
    kept.ByOffset[line.Offset] = {line.Ends.size(), line.Marks};
    TWaveForm* trace = Traces.TraceById(line.TraceId);
    if (!trace || trace->IsBus()) continue;
    TRunEnds& ends = trace->Data->RunEnds;
    if (ends.IsView() && ends.Span().data() == line.Ends.Span().data() && ends.size() == line.Ends.size() &&
        !ends.Marks())
      ends.SetMarks(line.Marks);
  }
  // The identity taken at Start makes the store refuse a file replaced meanwhile; the result is
  // ignored.
  StoreRunMarks(Path, kept, &Identity);
  return true;
}
