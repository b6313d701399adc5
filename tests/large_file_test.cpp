// Files beyond 4 GiB are measured exactly, in the 32-bit build too.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tally.h"

namespace {

constexpr std::int64_t five_gib = std::int64_t{5} << 30;

TEST(open_input, measures_a_sparse_file_of_5_gib) {
    const std::string path = (std::filesystem::temp_directory_path() / "tally-5gib-XXXXXX").string();
    std::string name = path;
    const int descriptor = mkstemp(name.data());
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(ftruncate(descriptor, static_cast<off_t>(five_gib)), 0);
    struct stat status {};
    ASSERT_EQ(fstat(descriptor, &status), 0);
    close(descriptor);
    if (status.st_blocks > 2048) {
        std::remove(name.c_str());
        GTEST_SKIP() << "this file system stores no sparse files";
    }

    tally::tool_settings settings;
    EXPECT_TRUE(tally::open_input(settings, name.c_str()));
    EXPECT_EQ(settings.input_size, five_gib);
    // Measuring leaves the stream at the start of the file.
    EXPECT_EQ(std::fgetc(settings.input), 0);
    EXPECT_EQ(ftello(settings.input), 1);
    std::fclose(settings.input);
    std::remove(name.c_str());
}

}  // namespace
