#include "VecboxBinding.h"

#include <QBuffer>
#include <QImage>

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <stdexcept>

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
