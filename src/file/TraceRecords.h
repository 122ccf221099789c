#pragma once
// The signal and bus components of a page.

#include <string>

#include "base/OLMContainer.h"

class TWaveForm;
class TWaveFormList;

// A trace's component: a signal record with its run ends, or a bus record with
// its source positions followed by its decoder's settings component.
void SaveToStream(TStreamWriter& Stream, const TWaveForm& Trace, const TWaveFormList& List);
// Every trace in list order.
void SaveToStream(TStreamWriter& Stream, const TWaveFormList& List);
// A signal, bus or decoder-settings component of the current format.
void LoadComponent(TWaveFormList& List, TStreamReader& Stream, std::string& Error, const TOLMFileCompID& Header);
// A trace record of the old format.
void LoadOldTrace(TWaveFormList& List, TStreamReader& Stream, std::string& Error, const TOLMFileCompID1& Header);

namespace OLMMessages {
inline constexpr const char* IncorrectWaveFormHeader = "OLM File Incorrect WaveForm Header";
inline constexpr const char* IncorrectWaveFormDataSize = "OLM File Incorrect WaveForm Data Size";
}  // namespace OLMMessages
