#pragma once
// The tool's commands that set buses up from plain settings: "bus" changes
// or adds a bus of a document, "protocols" lists the decoders and their
// parameters.

// Both take the whole command line (argv[1] is the command) and return the
// exit status: 0 success, 1 the document could not be read or written, 2 a
// usage error or settings the protocol does not take.
int BusCommand(int argc, char** argv);
int ProtocolsCommand(int argc, char** argv);
