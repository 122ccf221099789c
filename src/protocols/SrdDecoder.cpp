// The parts of SrdLibrary.h that are plain data, in the program itself: the
// library behind the rest may be loaded only when first used.
#include "protocols/SrdLibrary.h"

#include <algorithm>

bool TSrdDecoder::TakesLogic() const {
  return std::find(Inputs.begin(), Inputs.end(), "logic") != Inputs.end();
}

const TSrdDecoder* FindSrdDecoder(const std::string& Id) {
  for (const TSrdDecoder& d : SrdDecoders())
    if (d.Id == Id) return &d;
  return nullptr;
}
