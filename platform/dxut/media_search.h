// Finding media files: the working directory first, then the program's folder, its media/ and
// ../media/ folders, then the installed share folder.
#pragma once

#include "windows_types.h"

#include <string>
#include <vector>

// Writes the absolute path of the first match into strDestPath. HRESULT_FILE_NOT_FOUND when no
// folder has the file (strDestPath then holds the name as given), E_INVALIDARG for null
// arguments, an empty name, or a result that does not fit into cchDest characters.
HRESULT DXUTFindDXSDKMediaFileCch(WCHAR* strDestPath, int cchDest, LPCWSTR strFilename);

// The folders searched, in order, for a program in programFolder ("" is the working directory).
std::vector<std::string> DXUTMediaSearchFolders(const std::string& programFolder);
// The folder of the running program's executable.
std::string DXUTGetProgramFolder();
// The first existing regular file named name in folders, made absolute; empty when none.
std::string DXUTFindMediaFile(const std::string& name, const std::vector<std::string>& folders);
// What DXUTFindDXSDKMediaFileCch writes to standard error when it finds nothing: the name, then
// each folder on a line of its own, absolute, marked when it does not exist.
std::string DXUTDescribeFailedMediaSearch(const std::string& name, const std::vector<std::string>& folders);
// The same without the framework's prefix, for a message box: the folders the running program
// searches, paths longer than a box's line shortened in their middle with "…".
std::string DXUTDescribeMediaSearchForBox(const std::string& name);
