// Loading mutated image files in child processes.
#include "hostile_sweep.h"

#include "image.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace {

// Feeds damaged image files to the loader, one child process per file, and sorts each ending into
// acceptable or not. HostileSweep derives a mutation from a seed file and writes it to disk;
// LoadInChild forks, loads it and judges the child by its standard error, which arrives through a
// pipe, and by its exit status. A crash or hang thus costs one child and not the test run.
struct Outcome {
    bool ok;
    std::string why;
};

// Loads the file in a child. The child checks a returned image against the file's header.
Outcome LoadInChild(const HostileFormat& format, const std::string& path, const std::vector<uint8_t>& bytes) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {false, "pipe failed"};
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], 2);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        // A load that hangs is killed by SIGALRM after 20 seconds and then reported as a signal.
        alarm(20);
        std::unique_ptr<Image> image(Image::load(path.c_str()));
        // The expected size comes from the mutated bytes, so a flipped bit in the header changes
        // the expectation too.
        const DeclaredSize declared = format.declaredSize(bytes);
        const int components = image ? image->getNumComponents() : 0;
        if (!image || image->getWidth() == 0 || image->getHeight() == 0 ||
            (declared.known &&
             (image->getWidth() != declared.width || image->getHeight() != declared.height)) ||
            (components != 3 && components != 4)) {
            std::fprintf(stderr, "partial or wrong image (%u x %u, %d components; the file declares %u x %u)",
                         image ? image->getWidth() : 0, image ? image->getHeight() : 0, components,
                         declared.width, declared.height);
            std::_Exit(3);
        }
        // Touch every byte, so a short buffer shows under the sanitizer.
        unsigned sum = 0;
        const uint8_t* data = image->getData();
        for (size_t i = 0, n = size_t(image->getWidth()) * image->getHeight() * components; i < n; ++i)
            sum += data[i];
        // Printing a bit of the sum keeps the reads from being optimised away, and makes the line
        // end in exactly seven characters, "image " and one digit, which the parent compares.
        std::fprintf(stderr, "image %u", sum & 1);
        std::exit(0);
    }
    // While the parent held its own copy of the write end, read would never report the end of the
    // data.
    close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    // The pipe is drained before waitpid: a child blocked on a full pipe would never exit.
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, size_t(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);

    if (output.find("Sanitizer") != std::string::npos)
        return {false, "sanitizer report: " + output};
    if (WIFSIGNALED(status))
        return {false, std::string("signal ") + strsignal(WTERMSIG(status)) + ": " + output};
    const int code = WEXITSTATUS(status);
    // Library warnings may come first; the child's own line comes last.
    if (code == 0 && output.size() >= 7 && output.compare(output.size() - 7, 6, "image ") == 0)
        return {true, ""};
    // 255 is what exit(-1) leaves in the eight bits of the status.
    if (code == 255 && output.find(format.messagePrefix) != std::string::npos && output.back() != '\n')
        return {true, ""};
    return {false, "exit " + std::to_string(code) + ": " + output};
}

} // namespace

std::vector<uint8_t> FlipBits(const std::vector<uint8_t>& seed, Mutator& random) {
    auto bytes = seed;
    // One to four flips, which may hit the same bit twice and cancel out. The seed must not be
    // empty, as a byte is always picked.
    for (uint32_t flips = 1 + random.below(4); flips > 0; --flips)
        bytes[random.below(uint32_t(bytes.size()))] ^= uint8_t(1u << random.below(8));
    return bytes;
}

std::vector<uint8_t> Truncate(const std::vector<uint8_t>& seed, Mutator& random) {
    // The new length is 0 to size - 1, so at least one byte goes and the file may become empty.
    return std::vector<uint8_t>(seed.begin(), seed.begin() + long(random.below(uint32_t(seed.size()))));
}

void HostileSweep(const HostileFormat& format, const char* kind,
                  const std::vector<std::vector<uint8_t>>& seeds, int perSeed, const Mutation& mutate) {
    TempDir dir;
    const std::string path = dir.file("mutated." + format.extension);
    int failures = 0;
    for (size_t s = 0; s < seeds.size(); ++s) {
        for (int i = 0; i < perSeed; ++i) {
            // Seeding from both numbers makes each mutation independent of the ones before it, so
            // the pair in a failure message is enough to rebuild it: seed 2, mutation 5 starts
            // from 200011.
            Mutator random(uint32_t(s * 100003 + size_t(i)));
            const auto bytes = mutate(seeds[s], random);
            WriteFileBytes(path, bytes);
            const Outcome outcome = LoadInChild(format, path, bytes);
            if (!outcome.ok && ++failures <= 5)
                ADD_FAILURE() << kind << " seed " << s << " mutation " << i << ": " << outcome.why;
        }
    }
    EXPECT_EQ(failures, 0) << kind;
}
