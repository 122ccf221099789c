#pragma once
// VCD (IEEE 1364 value change dump) import and export.
//
// Import: every 1-bit variable becomes a signal named by its scopes and name
// joined with '.', a vector one signal per bit ("bus[3]"). Runs are built while
// the file streams in; times become exact picoseconds. 'x' and 'z' keep the
// previous level; reals and strings are skipped. Both are counted in Warnings,
// which also says when a dump without $timescale is read in picoseconds.
// Export: the signals (not the buses) with the coarsest power-of-ten time
// unit that keeps every run end exact, no coarser than the document's sample
// period where that is a power of ten.

#include <istream>
#include <ostream>
#include <string>

class TDocument;

// Fills Doc, a fresh document. Returns "" or the error ("VCD line 12: ...").
// Warnings receives one line per kind of value that could not be shown.
std::string ReadVcd(std::istream& In, TDocument& Doc, std::string& Warnings);
std::string ReadVcdFile(const std::string& Path, TDocument& Doc, std::string& Warnings);

// Returns "" or the error.
std::string WriteVcd(const TDocument& Doc, std::ostream& Out);
std::string WriteVcdFile(const TDocument& Doc, const std::string& Path);
