#pragma once
// The update and news information files: small text files on our web server
// that list, per product, a version, a release date and a web address:
//
//   [olmanalyzer]<ver>1.2.0.7</ver><date>2024-05-01</date><url>https://...</url>[/olmanalyzer]
//
// Reading them needs no network and no Qt; the window that fetches them lives
// in app/ui/UpdateCheck.h.

#include <array>
#include <cstdint>
#include <string>

// One product entry: major, minor, release and build number.
struct TFileInfo {
  std::string Name;
  std::array<uint32_t, 4> Version{};
  std::string Date, Url;
};

// Tags are only looked for at positions up to this (the files have always
// kept their entries near the top, and older readers stop here too).
inline constexpr size_t MaxTagPosition = 65535;

// The text between the first Open and the first Close; empty when either is
// missing (or lies beyond MaxTagPosition) or Close comes first.
std::string TagText(const std::string& Text, const std::string& Open, const std::string& Close);

// "a.b.c.d": split at the first three dots, the fourth part being the rest.
// An empty text leaves Version as it is. Returns false, leaving Version
// unchanged, when a part is no decimal number within 32 bits (this includes
// a text with fewer than three dots).
bool ParseVersion(const std::string& Text, std::array<uint32_t, 4>& Version);

// True when A is older than B; the first differing number, most significant
// first, decides.
bool IsOlderVersion(const std::array<uint32_t, 4>& A, const std::array<uint32_t, 4>& B);

std::string VersionText(const std::array<uint32_t, 4>& Version);  // "a.b.c.d"
std::string VersionLine(const TFileInfo& Info);  // "va.b.c.d, Release Date: <date>"

// The entry of a product: the text between "[key]" and "[/key]", key being
// the lower-cased product key. The search itself is case-sensitive.
std::string ProductEntry(const std::string& Text, const std::string& ProductKey);

// Fills Version, Date and Url from an entry's <ver>, <date> and <url> tags;
// false when the version is malformed.
bool ReadEntry(const std::string& Entry, TFileInfo& Info);

// ProductEntry + ReadEntry, with Info.Name := the lower-cased key. False when
// the file has no entry for the product or its version is malformed.
bool FindProductEntry(const std::string& Text, const std::string& ProductKey, TFileInfo& Info);
