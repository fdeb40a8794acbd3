// A mapped file that is cut short or rewritten while it is mapped: the reader
// meets zeros where the file ended, no SIGBUS, and the file counts as changed.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/support/test_maps.h"
#include "viewer/pc/mapped_file.h"

namespace {

TEST(MappedFile, AFileChangedWhileMappedReadsOnAndCountsAsChanged) {
    const std::string text(3 * 65536 + 100, 'x');
    const struct {
        const char* what;
        size_t cutTo; // the file's new size
        bool rewrite; // the same size, other bytes
    } cases[] = {
        {"emptied", 0, false},
        {"cut in its second page", 4096 + 10, false},
        {"rewritten", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = WriteFile(WorkPath("mapped.txt"), text);
        MappedFile file;
        ASSERT_TRUE(MapFile(path.c_str(), file));
        EXPECT_FALSE(MappedFileChanged(file));
        const int fd = open(path.c_str(), O_WRONLY);
        if (c.rewrite) {
            usleep(20000); // a later modification time on any file system
            ASSERT_EQ(pwrite(fd, "y", 1, 5000), 1);
        } else {
            ASSERT_EQ(ftruncate(fd, static_cast<off_t>(c.cutTo)), 0);
        }
        close(fd);
        // Every byte of the mapping can still be read: the file's own up to
        // its new end, zeros past it.
        size_t sum = 0;
        for (size_t i = 0; i < file.size; ++i) {
            sum += static_cast<unsigned char>(file.bytes[i]);
        }
        const size_t kept = c.rewrite ? text.size() : c.cutTo;
        EXPECT_EQ(sum, kept * 'x' + (c.rewrite ? 'y' - 'x' : 0));
        EXPECT_TRUE(MappedFileChanged(file));
        UnmapFile(file);
    }
}

} // namespace
