/*
 * Chooses a file's type from its extension and passes capture-file reads and writes to the value
 * change dump or sigrok session code.
 */
#include "file/FileTypes.h"

#include "file/SrFile.h"
#include "file/VcdFile.h"

std::string FileExtension(const std::string& Path) {
  // A dot before the last slash or backslash belongs to a folder name: "a.b/file" gives "",
  // "Trace.VCD" gives "vcd".
  const size_t dot = Path.find_last_of('.');
  const size_t slash = Path.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = Path.substr(dot + 1);
  // Only ASCII capitals are lowered.
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

TFileType FileTypeOf(const std::string& Path) {
  const std::string ext = FileExtension(Path);
  if (ext == "olm") return ftOlm;
  if (ext == "ltf") return ftLtf;
  if (ext == "vcd") return ftVcd;
  if (ext == "sr") return ftSr;
  return ftUnknown;
}

bool IsCaptureFile(const std::string& Path) {
  const TFileType type = FileTypeOf(Path);
  return type == ftVcd || type == ftSr;
}

std::string ReadCaptureFile(const std::string& Path, TDocument& Doc, std::string& Warnings, uint64_t RateHz) {
  switch (FileTypeOf(Path)) {
    // Only these two types are read here; .olm and .ltf files, like any other, get
    // UnsupportedFileType.
    case ftVcd: return ReadVcdFile(Path, Doc, Warnings);
    case ftSr: return ReadSrFile(Path, Doc, Warnings, RateHz);
    default: return UnsupportedFileType;
  }
}

std::string WriteCaptureFile(const TDocument& Doc, const std::string& Path) {
  switch (FileTypeOf(Path)) {
    case ftVcd: return WriteVcdFile(Doc, Path);
    case ftSr: return WriteSrFile(Doc, Path);
    default: return UnsupportedFileType;
  }
}
