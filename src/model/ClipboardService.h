#pragma once
// The clipboard as the trace list sees it: named blocks of bytes. The program
// puts the Qt clipboard behind it; the tests use an in-memory one.

#include <cstdint>
#include <string>
#include <vector>

class TClipboardService {
public:
  virtual ~TClipboardService() = default;
  // Replaces whatever the clipboard held by Data under the format Format.
  virtual void SetData(const std::string& Format, std::vector<uint8_t> Data) = 0;
  virtual bool HasFormat(const std::string& Format) const = 0;
  // False when the clipboard holds nothing under Format.
  virtual bool GetData(const std::string& Format, std::vector<uint8_t>& Data) const = 0;
};
