// Finding a font file for a face name, weight and slant through fontconfig.
#pragma once

#include <string>

// Returns the path of the installed font that fontconfig matches best (for "Arial" bold that is
// Liberation Sans Bold where fonts-liberation2 is installed), or an empty string when none exists.
// weight is in the Win32 scale: 400 normal, 700 bold.
std::string FindFontFile(const std::string& faceName, int weight, bool italic);
