// The process's command line as the entry point received it, for the framework to parse.
#pragma once

#include <string>
#include <vector>

// Recorded by main() before wWinMain runs; argv[0] is not part of the list.
void SetProcessArguments(int argc, char** argv);
const std::vector<std::string>& GetProcessArguments();
