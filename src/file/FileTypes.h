#pragma once
// Which reader and writer a file takes, chosen by its extension in one place
// for the program's Open, Import and Export and for the command-line tool.

#include <cstdint>
#include <string>

class TDocument;

enum TFileType { ftUnknown, ftOlm, ftLtf, ftVcd, ftSr };

// The message for a file of a type the command does not take.
inline constexpr const char* UnsupportedFileType = "Unsuported file type";

// The extension in lower case, without the dot; "" when the name has none.
std::string FileExtension(const std::string& Path);
TFileType FileTypeOf(const std::string& Path);
// Value change dumps and sigrok sessions: what Import reads and Export writes.
bool IsCaptureFile(const std::string& Path);

// Reads a value change dump or a sigrok session into Doc, a fresh document.
// RateHz is the rate of a session that states none (0: none given). Returns ""
// or the reader's message; UnsupportedFileType for any other file.
std::string ReadCaptureFile(const std::string& Path, TDocument& Doc, std::string& Warnings, uint64_t RateHz = 0);
// Writes Doc's signals as a value change dump or a sigrok session.
std::string WriteCaptureFile(const TDocument& Doc, const std::string& Path);
