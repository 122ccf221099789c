#pragma once
// The system clipboard as the trace list sees it. A format name becomes the
// MIME type that Qt maps to a clipboard format registered by that name on
// Windows, so other copies of the program find the data there too.

#include "model/ClipboardService.h"

class TQtClipboard : public TClipboardService {
public:
  // The one clipboard of the program.
  static TQtClipboard& Instance();

  void SetData(const std::string& Format, std::vector<uint8_t> Data) override;
  bool HasFormat(const std::string& Format) const override;
  bool GetData(const std::string& Format, std::vector<uint8_t>& Data) const override;
};
