// The parts of SrdLibrary.h that are plain data, in the program itself: the
// library behind the rest may be loaded only when first used.
#include "protocols/SrdLibrary.h"

#include <algorithm>

bool TSrdDecoder::TakesLogic() const {
  return std::find(Inputs.begin(), Inputs.end(), "logic") != Inputs.end();
}

bool TSrdDecoder::TakesFrom(const TSrdDecoder& Below) const {
  return std::any_of(Inputs.begin(), Inputs.end(), [&](const std::string& In) {
    return std::find(Below.Outputs.begin(), Below.Outputs.end(), In) != Below.Outputs.end();
  });
}

const TSrdDecoder* FindSrdDecoder(const std::string& Id) {
  for (const TSrdDecoder& d : SrdDecoders())
    if (d.Id == Id) return &d;
  return nullptr;
}
