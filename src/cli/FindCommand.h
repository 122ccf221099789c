#pragma once
// `olm find`: the edges of a signal, the stretches where signals match a
// pattern, or the items of a bus whose text matches, one line per hit.

// The whole command line (argv[1] is "find"); the exit status: 0 something
// was found, 1 nothing was (or the file could not be read), 2 a usage error.
int FindCommand(int argc, char** argv);
