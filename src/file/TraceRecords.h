#pragma once
// The signal and bus components of a page.

#include <cstdint>
#include <map>
#include <string>

#include "base/OLMContainer.h"

class TWaveForm;
class TWaveFormData;
class TWaveFormList;

// The most run ends a signal record holds: its size, head included, is a
// 32-bit count of bytes.
inline constexpr uint64_t kMaxSignalRuns = (UINT32_MAX - 132) / 8;

// Run ends that wait in files of their own rather than in the signals' stores:
// Count ends of 8 bytes each, little-endian. A streamed capture's signals are
// written from them, a block at a time.
struct TRunFile {
  std::string Path;
  uint64_t Count = 0;
};
struct TRunFiles {
  std::map<const TWaveFormData*, TRunFile> ByData;
};

// A trace's component: a signal record with its run ends (from Files when it
// lists the signal), or a bus record with its source positions followed by
// its decoder's settings component. A run file that cannot be read whole
// fails the stream.
void SaveToStream(TStreamWriter& Stream, const TWaveForm& Trace, const TWaveFormList& List,
                  const TRunFiles* Files = nullptr);
// Every trace in list order.
void SaveToStream(TStreamWriter& Stream, const TWaveFormList& List, const TRunFiles* Files = nullptr);
// A signal, bus or decoder-settings component of the current format.
void LoadComponent(TWaveFormList& List, TStreamReader& Stream, std::string& Error, const TOLMFileCompID& Header);
// A trace record of the old format.
void LoadOldTrace(TWaveFormList& List, TStreamReader& Stream, std::string& Error, const TOLMFileCompID1& Header);

namespace OLMMessages {
inline constexpr const char* IncorrectWaveFormHeader = "OLM File Incorrect WaveForm Header";
inline constexpr const char* IncorrectWaveFormDataSize = "OLM File Incorrect WaveForm Data Size";
}  // namespace OLMMessages
