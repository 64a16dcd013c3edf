// Storage of the process's command-line arguments.
#include "process_arguments.h"

namespace {
// The setter and the getter share this one list, built on first use, so initialisation order
// across source files does not matter.
std::vector<std::string>& arguments() {
    static std::vector<std::string> list;
    return list;
}
} // namespace

void SetProcessArguments(int argc, char** argv) {
    arguments().clear();
    for (int i = 1; i < argc; ++i)
        arguments().emplace_back(argv[i]);
}

const std::vector<std::string>& GetProcessArguments() {
    return arguments();
}
