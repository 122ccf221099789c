#pragma once
// Reading the bus decoder settings component that follows a bus record.

#include <string>

#include "base/LittleEndian.h"
#include "base/OLMContainer.h"

class TWaveForm;

// Attaches the decoder named in the record to LastTrace (the trace read last,
// never null) and lets it read its record. On any failure Error holds the
// message and LastTrace is left without decoder; the read never goes beyond the
// Header.Size() bytes of the record.
void ReadProtocolRecord(TStreamReader& Stream, std::string& Error, const TOLMFileCompID& Header,
                        TWaveForm* LastTrace);
