#pragma once
// The document of a capture that was streamed to disk.

#include <string>

class TCaptureSpool;

// Writes the document of the capture in Spool to the spool's document file,
// the way a save writes it (a temporary file that replaces the target once it
// is complete and on the disk), each signal's run ends copied from its spool
// file a block at a time; then removes the spool files. The document is the
// one a capture into memory gives for the same samples, saved. Returns true
// when it was written; false with Error set when the spool or the writing
// failed, false with Error empty when the capture kept no sample (nothing is
// written then).
bool SaveSpooledCapture(TCaptureSpool& Spool, std::string& Error);
