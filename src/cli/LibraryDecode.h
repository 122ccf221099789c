#pragma once
// `olm decode FILE -P STACK [-A ROWS]`: a stack of the decoder library's
// decoders over a document, a value change dump or a sigrok session, without
// editing it, in sigrok-cli's spelling.

// True when the decode command line asks for the library (-P).
bool WantsLibraryDecode(int argc, char** argv);
// The whole command line (argv[1] is "decode"); the exit status.
int LibraryDecode(int argc, char** argv);
