// The real program in a private copy of itself and of the media folder.
#include "program_sandbox.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    m_pid = pid;
}

ProgramEnd ProgramSandbox::wait(int seconds) {
    ProgramEnd end;
    if (m_pid <= 0)
        return end;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            end.timedOut = true;
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_pid = -1;
    end.exited = !end.timedOut && WIFEXITED(status);
    if (end.exited)
        end.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        end.signal = WTERMSIG(status);
    end.err = ReadText(m_errFile);
    return end;
}

std::string ProgramSandbox::window(int seconds) const {
    const std::string command = "xdotool search --onlyvisible --pid " + std::to_string(m_pid) +
                                " --name 'Vellonix - Tessarine demo' 2>/dev/null";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        std::string id;
        if (FILE* out = popen(command.c_str(), "r")) {
            char line[64] = {};
            if (std::fgets(line, sizeof line, out))
                id = line;
            pclose(out);
        }
        while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
            id.pop_back();
        if (!id.empty()) {
            // The window is mapped before the device exists and may still be placed and sized;
            // input is only sure to land once the first frames are out.
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            return id;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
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
