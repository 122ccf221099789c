#pragma once
// Where the manual and the sample documents are: the folder help/ beside the
// program in a build folder (and on Windows), or share/olm-analyzer/help in
// the prefix the program was installed to.

#include <QString>

QString HelpFolder();
