#include "file/SpooledCapture.h"

#include "app/Document.h"
#include "capture/CaptureSpool.h"
#include "file/DocumentFile.h"
#include "file/TraceRecords.h"

static_assert(TCaptureSpool::kMaxRuns == kMaxSignalRuns, "a spool stops where a signal record is full");

bool SaveSpooledCapture(TCaptureSpool& Spool, std::string& Error) {
  Error = Spool.Error();
  bool saved = false;
  if (Error.empty() && Spool.Complete()) {
    // The capture's document as a capture into memory makes it, its signals
    // without runs: those come from the spool files as the file is written.
    TDocument doc;
    Error = doc.HandOverCapture(nullptr, 0, Spool.RateMHz(), Spool.Format());
    if (Error.empty()) {
      TRunFiles files;
      for (int i = 0; i < doc.Traces.Count(); ++i) {
        const TWaveFormData* data = doc.Traces[i]->Data;
        if (data->Channel >= 0 && data->Channel < Spool.Channels())
          files.ByData[data] = {Spool.RunFile(data->Channel), Spool.RunCount(data->Channel)};
      }
      saved = SaveDocumentToFile(doc, Spool.DocumentFile(), Error, &files);
    }
  }
  Spool.Remove();
  return saved;
}
