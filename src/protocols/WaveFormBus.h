#pragma once
// Setting a bus up from plain settings: the one way a bus gets its look,
// decoder, values and lines, whoever edits it (the dialog, the file reader,
// the command line, a test).

#include <string>

#include "protocols/BusSettings.h"

class TWaveForm;
class TWaveFormList;

// The message for settings that cannot be taken as they are (an unknown
// protocol, a value its parameter does not take); empty when they can. Builds
// nothing.
std::string CheckSettings(const TBusSettings& Settings);

// Gives Bus the decoder of Settings.Protocol with its values and lines; a
// group entry or no protocol leaves the bus without decoder and without runs.
// The bus decodes again when it is next used. The settings are taken as they
// are: check them first when they come from a user.
void SetBusProtocol(TWaveForm& Bus, const TBusSettings& Settings);
// The look, then SetBusProtocol.
void SetBusSetup(TWaveForm& Bus, const TBusSetup& Setup);
// A new bus at the end of List, set up from Setup.
TWaveForm* AddBus(TWaveFormList& List, const TBusSetup& Setup);

// What Bus is set up with; the protocol is empty for a bus without decoder.
TBusSetup BusSetupOf(const TWaveForm& Bus);
