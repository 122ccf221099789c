#pragma once
// Decoded bus items as CSV (RFC 4180): one line per item, idle stretches left
// out, fields with commas, quotes or line breaks quoted.

#include <string>

class TWaveForm;

inline constexpr const char* DecodedCsvHeader = "page,bus,start_ps,end_ps,code,text\r\n";

// The field as CSV writes it.
std::string CsvField(const std::string& Text);
// Appends the items of Bus (decoded first when it asks for it), page counted from 1.
void AppendDecodedCsv(std::string& Out, int Page, TWaveForm& Bus);
