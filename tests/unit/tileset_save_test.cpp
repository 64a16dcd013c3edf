// Saving made tile sets: free names that replace no file, whoever else writes the same name at
// the same time; nothing left by a killed writer; long names; the data folder when the picture's
// folder takes no file, a full disk included.
#include "image_picture.h"
#include "png_output.h"
#include "test_support.h"
#include "tileset_save.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace {

RgbPicture Noise(uint32_t side, uint32_t seed) {
    return RgbPicture{side, side, PatternPixels(side, side, 3, seed)};
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<uint8_t> PixelsOf(const std::string& path) {
    RgbPicture picture;
    std::string error;
    EXPECT_TRUE(ReadPngPicture(path, &picture, &error)) << error;
    return picture.rgb;
}

std::string TextOf(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// $XDG_DATA_HOME for the test's length; HOME as it was.
class DataHome {
  public:
    explicit DataHome(const std::string& folder) {
        if (const char* old = std::getenv("XDG_DATA_HOME"))
            m_old = old, m_had = true;
        ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    ~DataHome() {
        if (m_had)
            ::setenv("XDG_DATA_HOME", m_old.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }

  private:
    std::string m_old;
    bool m_had = false;
};

// A file system of 64 KiB, too small for a set of noise; unmounted at the end.
class FullDisk {
  public:
    explicit FullDisk(const std::string& folder) : m_folder(folder) {
        ::mkdir(folder.c_str(), 0755);
        m_mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") == 0;
        m_reason = m_mounted ? "" : std::strerror(errno);
    }
    ~FullDisk() {
        if (m_mounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    const std::string& reason() const { return m_reason; }

  private:
    std::string m_folder;
    bool m_mounted = false;
    std::string m_reason;
};

TEST(SaveNewTileSet, BesideThePictureNumberedNeverReplacingElseInTheDataFolder) {
    TempDir dir;
    const RgbPicture set = Noise(16, 1);
    SavedTileSet saved;
    std::string error;
    ASSERT_TRUE(SaveNewTileSet(dir.file("rock.jpg"), "rock", set, &saved, &error)) << error;
    EXPECT_EQ(saved.path, dir.file("4x4.rock.png"));
    EXPECT_EQ(saved.notBeside, "");
    EXPECT_EQ(PixelsOf(saved.path), set.rgb);

    std::ofstream(dir.file("4x4.rock-2.png")) << "taken";
    ASSERT_TRUE(SaveNewTileSet(dir.file("rock.jpg"), "rock", Noise(16, 2), &saved, &error)) << error;
    EXPECT_EQ(saved.path, dir.file("4x4.rock-3.png"));
    EXPECT_EQ(PixelsOf(dir.file("4x4.rock.png")), set.rgb);
    EXPECT_EQ(TextOf(dir.file("4x4.rock-2.png")), "taken");
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"4x4.rock-2.png", "4x4.rock-3.png", "4x4.rock.png"}));

    // A folder that takes no file (here: one that is not there) sends the set to the data folder.
    {
        DataHome data(dir.file("data"));
        ASSERT_TRUE(SaveNewTileSet(dir.file("gone/rock.jpg"), "rock", set, &saved, &error)) << error;
        EXPECT_EQ(saved.path, dir.file("data/tessarine/4x4.rock.png"));
        EXPECT_EQ(saved.notBeside, dir.file("gone") + ": No such file or directory");
    }
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", dir.path().c_str(), 1);
    EXPECT_TRUE(SaveNewTileSet(dir.file("gone/wall.png"), "wall", set, &saved, &error)) << error;
    EXPECT_EQ(saved.path, dir.file(".local/share/tessarine/4x4.wall.png"));
    ::setenv("HOME", home.c_str(), 1);
}

// A set records the picture it was made from, as the picture then was: it is found again for
// that picture unchanged, and for no other picture of the same name, nor once the picture changes.
TEST(SaveNewTileSet, FindsTheSetMadeFromThePictureAsItIsNow) {
    TempDir dir;
    DataHome data(dir.file("data"));
    const std::string jpeg = dir.file("rock.jpg"), png = dir.file("rock.png");
    std::ofstream(jpeg) << "a photograph";
    std::ofstream(png) << "another photograph";
    EXPECT_EQ(FindSetMadeFrom(jpeg, "rock"), "");
    std::ofstream(dir.file("4x4.rock.png")) << "not a set"; // nor a PNG: passed over
    SavedTileSet saved;
    std::string error;
    ASSERT_TRUE(SaveNewTileSet(png, "rock", Noise(16, 1), &saved, &error)) << error;
    ASSERT_TRUE(SaveNewTileSet(jpeg, "rock", Noise(16, 2), &saved, &error)) << error;
    EXPECT_EQ(saved.path, dir.file("4x4.rock-3.png"));
    EXPECT_EQ(FindSetMadeFrom(jpeg, "rock"), saved.path);
    EXPECT_EQ(FindSetMadeFrom(png, "rock"), dir.file("4x4.rock-2.png"));
    // Named by another path (a link), it is the same picture.
    ASSERT_EQ(::symlink(jpeg.c_str(), dir.file("link.jpg").c_str()), 0);
    EXPECT_EQ(FindSetMadeFrom(dir.file("link.jpg"), "rock"), saved.path);
    // Edited since: the set is of the picture as it was.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, jpeg.c_str(), times, 0), 0);
    EXPECT_EQ(FindSetMadeFrom(jpeg, "rock"), "");
    // Saved in the data folder when the picture's folder takes no file, and found there.
    const std::string locked = dir.file("locked");
    ::mkdir(locked.c_str(), 0755);
    std::ofstream(locked + "/wall.jpg") << "a wall";
    ::chmod(locked.c_str(), 0555);
    if (::access((locked + "/.").c_str(), W_OK) != 0) { // not as root, who writes anywhere
        ASSERT_TRUE(SaveNewTileSet(locked + "/wall.jpg", "wall", Noise(16, 3), &saved, &error)) << error;
        EXPECT_EQ(FindSetMadeFrom(locked + "/wall.jpg", "wall"), dir.file("data/tessarine/4x4.wall.png"));
    }
    ::chmod(locked.c_str(), 0755);
}

// Each writer of one name ends with a file of its own holding its own set, whether the writers
// are threads of one process or processes (two demos dropping pic.jpg and pic.png at once).
TEST(SaveNewTileSet, WritersOfOneNameAtOnceEachGetAFileOfTheirOwn) {
    TempDir dir;
    constexpr int kWriters = 8;
    std::vector<std::string> paths(kWriters);
    std::vector<std::thread> threads;
    for (int i = 0; i < kWriters; ++i)
        threads.emplace_back([&, i] {
            SavedTileSet saved;
            std::string error;
            EXPECT_TRUE(SaveNewTileSet(dir.file("pic.jpg"), "pic", Noise(64, uint32_t(i)), &saved, &error)) << error;
            paths[size_t(i)] = saved.path;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()).size(), size_t(kWriters));
    for (int i = 0; i < kWriters; ++i)
        EXPECT_EQ(PixelsOf(paths[size_t(i)]), Noise(64, uint32_t(i)).rgb) << paths[size_t(i)];

    TempDir other;
    int reports[2];
    ASSERT_EQ(::pipe(reports), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kWriters; ++i) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SavedTileSet saved;
            std::string error;
            const bool ok = SaveNewTileSet(other.file(i % 2 ? "pic.png" : "pic.jpg"), "pic", Noise(64, 100 + uint32_t(i)),
                                           &saved, &error);
            const std::string line = std::to_string(i) + " " + (ok ? saved.path : error) + "\n";
            (void)!::write(reports[1], line.data(), line.size());
            std::_Exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    ::close(reports[1]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::string lines;
    char buffer[4096];
    for (ssize_t n; (n = ::read(reports[0], buffer, sizeof buffer)) > 0;)
        lines.append(buffer, size_t(n));
    ::close(reports[0]);
    std::set<std::string> made;
    std::istringstream in(lines);
    for (int i; in >> i;) {
        std::string path;
        in >> path;
        made.insert(path);
        EXPECT_EQ(PixelsOf(path), Noise(64, 100 + uint32_t(i)).rgb) << path;
    }
    EXPECT_EQ(made.size(), size_t(kWriters));
    EXPECT_EQ(FilesIn(other.path()).size(), size_t(kWriters)) << "a temporary file was left";
}

// A file that appears under the name while the set is being written is kept: the set takes the
// next name.
TEST(UnnamedPngFile, AFilePlacedAtTheNameDuringTheWriteSurvives) {
    TempDir dir;
    const RgbPicture set = Noise(32, 3);
    UnnamedPngFile file;
    FileWriteError failure;
    ASSERT_TRUE(file.write(dir.path(), set.width, set.height, 3, set.rgb.data(), &failure)) << failure.reason;
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{}) << "the file has a name before it is whole";
    std::ofstream(dir.file("4x4.rock.png")) << "placed meanwhile";
    const std::string path =
        file.giveFreeName([](int n) { return TileSetFileName("rock", n, 255); }, 10, &failure);
    EXPECT_EQ(path, dir.file("4x4.rock-2.png")) << failure.reason;
    EXPECT_EQ(TextOf(dir.file("4x4.rock.png")), "placed meanwhile");
    EXPECT_EQ(PixelsOf(path), set.rgb);

    // Every name taken: an error, and the written file is gone with the writer.
    UnnamedPngFile second;
    ASSERT_TRUE(second.write(dir.path(), set.width, set.height, 3, set.rgb.data(), &failure));
    EXPECT_EQ(second.giveFreeName([](int n) { return TileSetFileName("rock", n, 255); }, 2, &failure), "");
    EXPECT_EQ(failure.number, EEXIST);
}

// A writer killed before its file has a name leaves nothing behind, for a new set and for the
// tool's -o alike.
TEST(UnnamedPngFile, AWriterKilledMidWayLeavesNoFile) {
    TempDir dir;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const RgbPicture set = Noise(256, 4);
        UnnamedPngFile file;
        FileWriteError failure;
        const char written = file.write(dir.path(), set.width, set.height, 3, set.rgb.data(), &failure) ? 'w' : 'f';
        (void)!::write(ready[1], &written, 1);
        ::pause(); // killed here, written but not named
        std::_Exit(0);
    }
    char written = 0;
    ASSERT_EQ(::read(ready[0], &written, 1), 1);
    EXPECT_EQ(written, 'w');
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{});
}

TEST(SaveNewTileSet, LongNamesFitTheFileSystemsLimit) {
    TempDir dir;
    const RgbPicture set = Noise(16, 5);
    SavedTileSet saved;
    std::string error;
    // 248 characters with the extension: "4x4." + 244 + ".png" is 252, within 255.
    const std::string name(244, 'r');
    ASSERT_TRUE(SaveNewTileSet(dir.file(name + ".jpg"), name, set, &saved, &error)) << error;
    EXPECT_EQ(saved.path, dir.file("4x4." + name + ".png"));
    ASSERT_TRUE(SaveNewTileSet(dir.file(name + ".jpg"), name, set, &saved, &error)) << error;
    EXPECT_EQ(saved.path, dir.file("4x4." + name + "-2.png"));
    // Longer ones are shortened to fit, never inside a character.
    const std::string longest(251, 'l');
    ASSERT_TRUE(SaveNewTileSet(dir.file(longest + ".jpg"), longest, set, &saved, &error)) << error;
    EXPECT_EQ(saved.path, dir.file("4x4." + std::string(247, 'l') + ".png"));
    EXPECT_EQ(PixelsOf(saved.path), set.rgb);

    const struct {
        std::string name;
        int n;
        size_t limit;
        std::string file;
    } cases[] = {
        {"rock", 1, 255, "4x4.rock.png"},
        {"rock", 12, 255, "4x4.rock-12.png"},
        {"", 1, 255, "4x4.tileset.png"},
        {"abcdef", 1, 12, "4x4.abcd.png"},
        {"abcdef", 3, 12, "4x4.ab-3.png"},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 1, 13, "4x4.\xC3\xA9\xC3\xA9.png"}, // "ééé" cut to "éé", not to "éé\xC3"
    };
    for (const auto& c : cases)
        EXPECT_EQ(TileSetFileName(c.name, c.n, c.limit), c.file) << c.name << " " << c.n << " " << c.limit;
}

TEST(SaveNewTileSet, AFullDiskSaysSoAndTheDataFolderTakesTheSetElseBothReasonsAreNamed) {
    TempDir dir;
    FullDisk full(dir.file("full"));
    if (!full.mounted())
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << full.reason() << ")";
    const RgbPicture set = Noise(256, 6); // about 200 KB of noise: more than the disk holds
    SavedTileSet saved;
    std::string error;
    {
        DataHome data(dir.file("data"));
        ASSERT_TRUE(SaveNewTileSet(dir.file("full/rock.jpg"), "rock", set, &saved, &error)) << error;
        EXPECT_EQ(saved.path, dir.file("data/tessarine/4x4.rock.png"));
        EXPECT_EQ(saved.notBeside, dir.file("full") + ": the disk is full");
        EXPECT_EQ(PixelsOf(saved.path), set.rgb);
        EXPECT_EQ(FilesIn(dir.file("full")), std::vector<std::string>{}) << "a part of the set was left";
    }
    {
        // The data folder on the full disk too.
        DataHome data(dir.file("full/data"));
        EXPECT_FALSE(SaveNewTileSet(dir.file("full/rock.jpg"), "rock", set, &saved, &error));
        EXPECT_EQ(error, "the tile set was not saved: beside the picture, " + dir.file("full") +
                             ": the disk is full; in the data folder, " + dir.file("full/data/tessarine") +
                             ": the disk is full");
        EXPECT_EQ(saved.path, "");
    }
    {
        // A data folder that cannot be made: below a file.
        std::ofstream(dir.file("plain")) << "a file";
        DataHome data(dir.file("plain"));
        EXPECT_FALSE(SaveNewTileSet(dir.file("full/rock.jpg"), "rock", set, &saved, &error));
        EXPECT_EQ(error, "the tile set was not saved: beside the picture, " + dir.file("full") +
                             ": the disk is full; in the data folder, " + dir.file("plain/tessarine") +
                             ": cannot make " + dir.file("plain/tessarine") + " (Not a directory)");
    }
    // The tool's -o on a full disk: the reason, and the file it would have replaced as it was.
    std::ofstream(dir.file("full/old.png")) << "old";
    EXPECT_FALSE(WritePngWhole(dir.file("full/old.png"), set.width, set.height, 3, set.rgb.data(), &error));
    EXPECT_EQ(error, dir.file("full/old.png") + ": cannot write (the disk is full)");
    EXPECT_EQ(TextOf(dir.file("full/old.png")), "old");
    EXPECT_EQ(FilesIn(dir.file("full")), (std::vector<std::string>{"data", "old.png"}));
}

// The tool's -o names its file and replaces what was there, leaving nothing else.
TEST(WritePngWhole, ReplacesTheNamedFileAndLeavesNoTemporary) {
    TempDir dir;
    std::ofstream(dir.file("out.png")) << "old";
    const RgbPicture set = Noise(16, 7);
    std::string error;
    ASSERT_TRUE(WritePngWhole(dir.file("out.png"), set.width, set.height, 3, set.rgb.data(), &error)) << error;
    EXPECT_EQ(PixelsOf(dir.file("out.png")), set.rgb);
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"out.png"});
    // A name of 255 bytes works: the temporary name does not grow with it.
    const std::string longest(251, 'o');
    EXPECT_TRUE(WritePngWhole(dir.file(longest + ".png"), set.width, set.height, 3, set.rgb.data(), &error)) << error;
}

} // namespace
