#pragma once
// The run-end marks of saved documents, kept in a cache folder (never in the
// document itself, whose format has no room for them). A save writes the
// marks of its long signals as it writes their runs; an open that maps the
// file finds them by the file's identity (its device, number, size and time),
// so a changed or replaced file never gets another file's marks. What is read
// back is checked before use; a missing, stale or damaged entry is simply not
// used, and the picture is drawn from the runs as before.

#include <memory>
#include <string>

#include "base/RunMarks.h"

// Where the marks are kept; "" (the default) keeps none.
void SetRunMarksFolder(const std::string& Folder);
const std::string& RunMarksFolder();
// The user's cache folder for them ($XDG_CACHE_HOME/olm/run-marks, else
// ~/.cache/olm/run-marks; %LOCALAPPDATA%\olm\run-marks on Windows); "" when
// none is known.
std::string DefaultRunMarksFolder();

// What tells a file from any other, and from itself before a change.
struct TFileIdentity {
  uint64_t Device = 0, Number = 0, Size = 0;
  int64_t Time = 0;  // last change, in nanoseconds
  bool operator==(const TFileIdentity&) const = default;
};
// False when Path is no regular file.
bool FileIdentityOf(const std::string& Path, TFileIdentity& Id);

// The marks kept for the file at Path as it is now; nullptr when there are
// none or they do not fit the file.
std::shared_ptr<const TFileRunMarks> LoadRunMarks(const std::string& Path);
// Keeps Marks for the file at Path as it is now (only if it is still Expected,
// when given), and drops the oldest entries beyond the folder's limit. False
// when nothing was kept.
bool StoreRunMarks(const std::string& Path, const TFileRunMarks& Marks, const TFileIdentity* Expected = nullptr);
