// Whole-file PNG writing, and names that replace no file.
#include "png_output.h"

#include "file_names.h"
#include "png_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::atomic<unsigned> g_TemporaryCounter{0};

// A short name of this process's own in `folder`: its length never depends on the final name's.
std::string TemporaryName(const std::string& folder) {
    return folder + "/.tessarine-" + std::to_string(::getpid()) + "-" + std::to_string(g_TemporaryCounter++) +
           ".part";
}

// The errors with which a file system (or an older kernel) turns O_TMPFILE down.
bool HasNoUnnamedFiles(int errorNumber) {
    return errorNumber == EOPNOTSUPP || errorNumber == EISDIR || errorNumber == EINVAL;
}

// A new file in `folder`, open for writing: unnamed where the file system has such files, else
// under a temporary name, returned in *temporary. -1 with errno on failure.
int CreateInFolder(const std::string& folder, std::string* temporary) {
    temporary->clear();
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0 || !HasNoUnnamedFiles(errno))
        return fd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = TemporaryName(folder);
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            *temporary = name;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// Gives the unnamed file `fd` the name `path`; EEXIST when a file has it. 0 or an errno.
int LinkUnnamed(int fd, const std::string& path) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    const int viaProc = errno;
    if (viaProc == EEXIST)
        return viaProc;
    // Without /proc: by the descriptor itself, which needs CAP_DAC_READ_SEARCH.
    if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0)
        return 0;
    return errno == EEXIST ? EEXIST : viaProc;
}

// Moves the temporary file to `path` unless a file has that name (EEXIST). 0 or an errno.
int MoveWithoutReplacing(const std::string& temporary, const std::string& path) {
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without RENAME_NOREPLACE: a second link to a taken name fails.
    if (::link(temporary.c_str(), path.c_str()) != 0)
        return errno;
    ::unlink(temporary.c_str());
    return 0;
}

bool Fail(int errorNumber, FileWriteError* error) {
    error->number = errorNumber;
    error->reason = WriteErrorReason(errorNumber);
    return false;
}

std::string CannotWrite(const std::string& path, const std::string& reason) {
    return path + ": cannot write (" + reason + ")";
}

} // namespace

std::string WriteErrorReason(int errorNumber) {
    switch (errorNumber) {
    case ENOSPC:
        return "the disk is full";
    case EDQUOT:
        return "the disk is full: the user's quota is used up";
    default:
        return std::strerror(errorNumber);
    }
}

UnnamedPngFile::~UnnamedPngFile() {
    drop();
}

void UnnamedPngFile::drop() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
    m_temporary.clear();
}

bool UnnamedPngFile::write(const std::string& folder, uint32_t width, uint32_t height, int channels,
                           const uint8_t* pixels, FileWriteError* error, const std::string& source) {
    drop();
    m_folder = folder;
    m_fd = CreateInFolder(folder, &m_temporary);
    if (m_fd < 0)
        return Fail(errno, error);
    // A stream of its own over a copy of the descriptor: the file stays open to be named.
    const int copy = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    std::FILE* file = copy >= 0 ? ::fdopen(copy, "wb") : nullptr;
    if (file == nullptr) {
        const int reason = errno;
        if (copy >= 0)
            ::close(copy);
        drop();
        return Fail(reason, error);
    }
    PngWriteOptions options;
    options.width = width;
    options.height = height;
    options.colorType = channels == 4 ? 6 : 2;
    if (!source.empty())
        options.text.push_back({"Source", source});
    std::string message;
    errno = 0;
    bool written = writePng(file, options, pixels, &message);
    int reason = written ? 0 : errno;
    if (written && std::fflush(file) != 0)
        written = false, reason = errno;
    // On the disk before it has a name, so that a crash never leaves a named half file.
    if (written && ::fsync(m_fd) != 0 && errno != EINVAL)
        written = false, reason = errno;
    if (std::fclose(file) != 0 && written)
        written = false, reason = errno;
    if (written)
        return true;
    drop();
    if (reason != 0)
        return Fail(reason, error);
    error->number = 0;
    error->reason = message;
    return false;
}

std::string UnnamedPngFile::giveFreeName(const std::function<std::string(int)>& fileNameAt, int tries,
                                         FileWriteError* error) {
    if (m_fd < 0) {
        Fail(EBADF, error);
        return {};
    }
    int result = EEXIST;
    for (int n = 1; n <= tries && result == EEXIST; ++n) {
        const std::string path = m_folder + "/" + fileNameAt(n);
        result = m_temporary.empty() ? LinkUnnamed(m_fd, path) : MoveWithoutReplacing(m_temporary, path);
        if (result == 0) {
            m_temporary.clear();
            drop();
            return path;
        }
    }
    Fail(result, error);
    return {};
}

bool UnnamedPngFile::giveName(const std::string& fileName, FileWriteError* error) {
    if (m_fd < 0)
        return Fail(EBADF, error);
    // An unnamed file takes a temporary name first: only a named file can replace another.
    for (int attempt = 0; m_temporary.empty(); ++attempt) {
        const std::string name = TemporaryName(m_folder);
        const int result = LinkUnnamed(m_fd, name);
        if (result == 0)
            m_temporary = name;
        else if (result != EEXIST || attempt == 100)
            return Fail(result, error);
    }
    if (std::rename(m_temporary.c_str(), (m_folder + "/" + fileName).c_str()) != 0)
        return Fail(errno, error);
    m_temporary.clear();
    drop();
    return true;
}

bool WritePngWhole(const std::string& path, uint32_t width, uint32_t height, int channels,
                   const uint8_t* pixels, FileWriteError* error) {
    UnnamedPngFile file;
    return file.write(FolderOf(path), width, height, channels, pixels, error) &&
           file.giveName(BaseName(path), error);
}

bool WritePngWhole(const std::string& path, uint32_t width, uint32_t height, int channels,
                   const uint8_t* pixels, std::string* error) {
    FileWriteError failure;
    if (WritePngWhole(path, width, height, channels, pixels, &failure))
        return true;
    *error = CannotWrite(path, failure.reason);
    return false;
}

bool CanWriteBeside(const std::string& path, std::string* error) {
    std::string temporary;
    const int fd = CreateInFolder(FolderOf(path), &temporary);
    if (fd < 0) {
        *error = CannotWrite(path, std::strerror(errno));
        return false;
    }
    ::close(fd);
    if (!temporary.empty())
        ::unlink(temporary.c_str());
    return true;
}
