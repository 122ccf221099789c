#pragma once
// A bus trace and the bus properties dialog: the dialog shows a bus's look and
// decoder settings, and a bus takes them back with a fresh decoder.

#include <string>

class TBusDialog;
class TWaveForm;
class TWaveFormList;

void FillBusDialog(TWaveForm& Bus, TBusDialog& Dialog);
// Returns the message of a setting the decoder could not take, empty on success.
std::string ApplyBusDialog(TWaveForm& Bus, TBusDialog& Dialog);
// A new bus at the end of List, made from the dialog.
TWaveForm* AddBus(TWaveFormList& List, TBusDialog& Dialog, std::string* Error = nullptr);
