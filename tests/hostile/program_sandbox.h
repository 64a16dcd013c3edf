// The real program run from a private copy of itself and of the media folder, so that the files
// it finds are only the ones a test put there.
#pragma once

#include "test_support.h"

#include <string>
#include <vector>

struct ProgramEnd {
    bool exited = false; // false: ended by a signal, or killed after the time limit
    int exitCode = -1;   // 0..255, when exited
    int signal = 0;      // when not exited
    bool timedOut = false;
    std::string err; // standard error
};

// sandbox/bin/tessarine and sandbox/media/. The media search looks beside the program, in
// bin/media and bin/../media (the working folder itself), so no other patchworks.fx can be found
// there; only the installed share folder lies outside, which the tests check separately.
class ProgramSandbox {
  public:
    ProgramSandbox();
    std::string media(const std::string& name) const { return m_dir.file("media/" + name); }

    // Starts the program in media/ with these options and -noerrormsgboxes.
    void start(const std::vector<std::string>& options);
    bool running() const { return m_pid > 0; }
    int pid() const { return m_pid; }
    // Waits for the end; a run that outlives the limit is killed and reported as timed out.
    ProgramEnd wait(int seconds);
    // The program's window, as xdotool names it, once it is mapped and shows its first frame (the
    // statistics line), so that input lands on the panel. Empty when that does not happen within
    // the limit; *instead then says what the program did: its exit status and standard error when
    // it ended, or what the search saw while it ran on.
    std::string window(int seconds, std::string* instead);
    // start, then wait.
    ProgramEnd run(const std::vector<std::string>& options, int seconds);
    ~ProgramSandbox();

  private:
    ProgramEnd reap(int status);
    TempDir m_dir;
    int m_pid = -1;
    std::string m_errFile;
};

// Runs xdotool with these arguments; true when it succeeded.
bool Xdotool(const std::string& arguments);

std::string ReadText(const std::string& path);
void WriteText(const std::string& path, const std::string& text);
