#include "VecboxBinding.h"

#include <QBuffer>
#include <QImage>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

VECBOX_BIND(std::int32_t, cfmove, (const void *src, void *dst, std::int32_t count), (src, dst, count))

TEST(VecboxBindingTest, CallsExportsByName)
{
    const char src[] = "abcdef";
    char dst[8] = {};
    cfmove(src, dst, 6);
    EXPECT_STREQ(dst, "abcdef");
    EXPECT_NE(std::strstr(vecbox_binding::loadedFrom(), "libvecbox.so"), nullptr);
    EXPECT_THROW(vecbox_binding::symbol("no_such_export"), std::runtime_error);
}

TEST(VecboxBindingTest, OtherLibrariesKeepTheirOwnCrc32)
{
    // Load the library first, then let zlib check PNG chunks: with the library's
    // crc32 in the global namespace every PNG read fails.
    vecbox_binding::symbol("crc32");
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    QImage back;
    ASSERT_TRUE(back.loadFromData(png, "PNG"));
    EXPECT_EQ(back.pixelColor(3, 3), QColor(Qt::red));
}

namespace {

// Set in the copy of this program that runs where no library can be found.
const char *const kAbsentChild = "OMBRIX_VECBOX_ABSENT_CHILD";

std::string runAndCapture(const std::string &command, int *status)
{
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) {
        *status = -1;
        return out;
    }
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    *status = pclose(pipe);
    return out;
}

} // namespace

// Runs only inside the copy started by the test below: there the library
// cannot be loaded, and every call must say why, the first and the later ones.
// It is registered only there, so the test program itself neither runs nor
// skips it.
class VecboxBindingAbsentTest : public ::testing::Test
{
public:
    void TestBody() override;
};

const bool kAbsentTestRegistered = std::getenv(kAbsentChild)
    && ::testing::RegisterTest("VecboxBindingAbsentTest", "EveryCallSaysWhyTheLibraryIsMissing", nullptr, nullptr,
        __FILE__, __LINE__, []() -> ::testing::Test * { return new VecboxBindingAbsentTest; });

void VecboxBindingAbsentTest::TestBody()
{
    std::string first;
    try {
        cfmove("a", nullptr, 0);
        ADD_FAILURE() << "the call went through";
    } catch (const std::runtime_error &e) {
        first = e.what();
    }
    const std::string prefix = "cannot load libvecbox.so: ";
    ASSERT_EQ(first.rfind(prefix, 0), 0u) << first;
    // The reason is the loader's own, not a stand-in.
    EXPECT_NE(first.find("libvecbox.so", prefix.size()), std::string::npos) << first;
    std::printf("reported: %s\n", first.c_str());
    for (const char *name : { "cfmove", "crc32" }) {
        try {
            vecbox_binding::symbol(name);
            ADD_FAILURE() << name << " was found";
        } catch (const std::runtime_error &e) {
            EXPECT_EQ(std::string(e.what()), first) << name;
        }
    }
    EXPECT_STREQ(vecbox_binding::loadedFrom(), "");
}

namespace {

// Runs the test above in a copy of this program placed in a folder of its own
// (with `library` written there as libvecbox.so when given) and returns what it
// printed; the binding looks beside the program first.
std::string runAwayFromTheLibrary(const std::string *library)
{
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    EXPECT_GT(n, 0);
    char pattern[] = "/tmp/vecbox-absent-XXXXXX";
    EXPECT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = pattern;
    const std::filesystem::path copy = folder / "binding_child";
    std::filesystem::copy_file(self, copy);
    if (library) {
        FILE *f = std::fopen((folder / "libvecbox.so").c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            std::fwrite(library->data(), 1, library->size(), f);
            std::fclose(f);
        }
    }
    int status = 0;
    const std::string out = runAndCapture("env -u LD_LIBRARY_PATH " + std::string(kAbsentChild) + "=1 '" + copy.string()
            + "' --gtest_filter=VecboxBindingAbsentTest.* 2>&1",
        &status);
    std::filesystem::remove_all(folder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << out;
    EXPECT_EQ(out.find("runtime error"), std::string::npos) << out; // UBSan
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    return out;
}

} // namespace

TEST(VecboxBindingTest, AMissingLibraryIsAnErrorNotACrash)
{
    const std::string out = runAwayFromTheLibrary(nullptr);
    EXPECT_NE(out.find("reported: cannot load libvecbox.so: "), std::string::npos) << out;
}

TEST(VecboxBindingTest, ADamagedLibraryIsReportedWithItsOwnReason)
{
    // Not a missing file: the loader's complaint about the file itself is the one to give.
    // Long enough to be read as a header, which it is not.
    const std::string damaged(4096, 'x');
    const std::string out = runAwayFromTheLibrary(&damaged);
    EXPECT_NE(out.find("reported: cannot load libvecbox.so: "), std::string::npos) << out;
    EXPECT_NE(out.find("invalid ELF header"), std::string::npos) << out;
    EXPECT_EQ(out.find("cannot open shared object file"), std::string::npos) << out;
}
