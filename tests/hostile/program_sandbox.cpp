// The real program in a private copy of itself and of the media folder.
#include "program_sandbox.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

ProgramSandbox::ProgramSandbox() {
    // A copy, not a link: the program finds its own folder through /proc/self/exe, which
    // resolves links to the build folder and its neighbours.
    fs::create_directories(m_dir.file("bin"));
    fs::copy_file(TESSARINE_PROGRAM, m_dir.file("bin/tessarine"));
    fs::copy(TESSARINE_MEDIA_DIR, m_dir.file("media"), fs::copy_options::recursive);
    m_errFile = m_dir.file("stderr.txt");
}

void ProgramSandbox::start(const std::vector<std::string>& options) {
    std::vector<std::string> args{m_dir.file("bin/tessarine"), "-noerrormsgboxes"};
    args.insert(args.end(), options.begin(), options.end());
    const std::string mediaDir = m_dir.file("media");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0) << "fork failed";
    if (pid == 0) {
        const int err = ::open(m_errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = ::open("/dev/null", O_WRONLY);
        if (err < 0 || null < 0 || chdir(mediaDir.c_str()) != 0)
            _exit(127);
        dup2(err, 2);
        dup2(null, 1);
        // Only X11: SDL would otherwise fall back to its offscreen driver when the X server refuses
        // the connection (one that resets when its last client leaves, started without -noreset),
        // and the program would run on without a window instead of ending with SDL's reason.
        setenv("SDL_VIDEODRIVER", "x11", 1);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    m_pid = pid;
}

ProgramEnd ProgramSandbox::reap(int status) {
    ProgramEnd end;
    m_pid = -1;
    end.exited = WIFEXITED(status);
    if (end.exited)
        end.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        end.signal = WTERMSIG(status);
    end.err = ReadText(m_errFile);
    return end;
}

ProgramEnd ProgramSandbox::wait(int seconds) {
    if (m_pid <= 0)
        return {};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    bool timedOut = false;
    while (waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            timedOut = true;
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ProgramEnd end = reap(status);
    if (timedOut) {
        end.timedOut = true;
        end.exited = false;
    }
    return end;
}

namespace {

std::string Output(const std::string& command) {
    std::string text;
    if (FILE* out = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0)
            text.append(buffer, n);
        pclose(out);
    }
    return text;
}

// The statistics line is drawn last in a frame: yellow text at the top left, on a window that
// shows black until its first frame. Cut from the root window: import given a window that has
// just gone away falls back to asking for one with the mouse, holding the server grabbed.
bool FirstFrameShown(const std::string& window) {
    const std::string info = Output("xwininfo -id " + window + " 2>/dev/null");
    const size_t x = info.find("Absolute upper-left X:"), y = info.find("Absolute upper-left Y:");
    if (x == std::string::npos || y == std::string::npos)
        return false;
    const std::string at = "+" + std::to_string(std::atoi(info.c_str() + x + 22)) + "+" +
                           std::to_string(std::atoi(info.c_str() + y + 22));
    const std::string rgb = Output("import -window root -crop 600x16" + at + " -depth 8 rgb:- 2>/dev/null");
    int yellow = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const auto r = uint8_t(rgb[i]), g = uint8_t(rgb[i + 1]), b = uint8_t(rgb[i + 2]);
        yellow += r > 200 && g > 200 && b < 80;
    }
    return yellow > 300;
}

} // namespace

std::string ProgramSandbox::window(int seconds, std::string* instead) {
    // xdotool finds only mapped windows with --onlyvisible, by the process id the window carries.
    const std::string search = "xdotool search --onlyvisible --pid " + std::to_string(m_pid) +
                               " --name 'Vellonix - Tessarine demo' 2>&1";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::string id, seen = "no window of the program";
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (m_pid <= 0 || waitpid(m_pid, &status, WNOHANG) != 0) {
            const ProgramEnd end = m_pid > 0 ? reap(status) : ProgramEnd{};
            *instead = "the program ended before its window showed a frame: " +
                       (end.exited ? "exit code " + std::to_string(end.exitCode)
                                   : "signal " + std::to_string(end.signal)) +
                       "; stderr:\n" + end.err;
            return {};
        }
        if (id.empty()) {
            const std::string found = Output(search);
            // A window that goes away while xdotool looks at it makes it fail with an X error.
            if (!found.empty() && std::isdigit(static_cast<unsigned char>(found[0])))
                id = found.substr(0, found.find_first_of(" \n"));
            else if (!found.empty())
                seen = "xdotool: " + found;
        }
        if (!id.empty()) {
            if (FirstFrameShown(id))
                return id;
            seen = "window " + id + " shows no frame yet";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    *instead = "still running after " + std::to_string(seconds) + " s; " + seen + "; stderr:\n" +
               ReadText(m_errFile);
    return {};
}

bool Xdotool(const std::string& arguments) {
    return std::system(("xdotool " + arguments).c_str()) == 0;
}

ProgramEnd ProgramSandbox::run(const std::vector<std::string>& options, int seconds) {
    start(options);
    return wait(seconds);
}

ProgramSandbox::~ProgramSandbox() {
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
}
