#pragma once
// The page's own components: page header, cursors, comments, measurements and
// the state list's layout.

#include <string>

#include "base/OLMContainer.h"

class TDocument;

void WritePageHeader(TStreamWriter& Stream, const TDocument& Doc);
void WriteCursors(TStreamWriter& Stream, const TDocument& Doc);
// False once a record could not be written whole; the rest are skipped.
bool WriteComments(TStreamWriter& Stream, const TDocument& Doc);
bool WriteMeasurements(TStreamWriter& Stream, const TDocument& Doc);
// The view record and its columns, when the list has a column at all.
void WriteStateList(TStreamWriter& Stream, TDocument& Doc);

// The document's sample rate, when it has one.
void WriteSampleRate(TStreamWriter& Stream, const TDocument& Doc);

// Readers of the current format (Old = false) and of the old one. Header is the
// component header just read; for the old format only its 8 bytes count.
bool ReadPageHeader(TStreamReader& Stream, const uint8_t* Header, bool Old);
void ReadCursor(TDocument& Doc, TStreamReader& Stream, std::string& Error, const uint8_t* Header, bool Old);
void ReadComment(TDocument& Doc, TStreamReader& Stream, std::string& Error, const uint8_t* Header, bool Old);
void ReadMeasurement(TDocument& Doc, TStreamReader& Stream, std::string& Error, const uint8_t* Header, bool Old);
void ReadStateListView(TDocument& Doc, TStreamReader& Stream, std::string& Error, const TOLMFileCompID& Header);
void ReadStateListColumn(TDocument& Doc, TStreamReader& Stream, std::string& Error, const TOLMFileCompID& Header);
// A record of another size is of a later layout and skipped.
void ReadSampleRate(TDocument& Doc, TStreamReader& Stream, std::string& Error, const TOLMFileCompID& Header);

namespace OLMMessages {
inline constexpr const char* IncorrectCursorHeader = "OLM File Incorrect Cursor Header";
inline constexpr const char* CursorNotCreated = "OLM File Cursor Object Not Created";
inline constexpr const char* IncorrectCommentHeader = "OLM File Incorrect Comment Header";
inline constexpr const char* CommentNotCreated = "OLM File Comment Object Not Created";
inline constexpr const char* IncorrectMeasurementHeader = "OLM File Incorrect Measurement Header";
inline constexpr const char* IncorrectMeasurementData = "OLM File Incorrect Measurement Data";
inline constexpr const char* IncorrectMeasurementDataSize = "OLM File Incorrect Measurement Data Size";
inline constexpr const char* IncorrectStateListViewHeader = "OLM File Incorrect State List View Header";
inline constexpr const char* IncorrectStateListColumnHeader = "OLM File Incorrect State List Column Header";
inline constexpr const char* IncorrectSampleRateHeader = "OLM File Incorrect Sample Rate Header";
}  // namespace OLMMessages
