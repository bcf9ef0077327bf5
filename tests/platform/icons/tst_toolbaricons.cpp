#include "ToolbarIcons.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

// Runs first in its own process: nothing has read a picture yet.
TEST(ToolbarIconsTest, OneIconPerPictureReadOnceWhenFirstDrawn)
{
    ASSERT_EQ(ToolbarIcons::filesRead(), 0);
    const QIcon copy = ToolbarIcons::icon(QStringLiteral("Copy"));
    ASSERT_FALSE(copy.isNull());
    // A key in any case, asked again, by another window: the same icon.
    EXPECT_EQ(ToolbarIcons::icon(QStringLiteral("copy")).cacheKey(), copy.cacheKey());
    EXPECT_EQ(ToolbarIcons::icon(QStringLiteral("COPY")).cacheKey(), copy.cacheKey());
    // Two keys of one picture share it too ("Back" and "lt" are one arrow).
    EXPECT_EQ(
        ToolbarIcons::icon(QStringLiteral("Back")).cacheKey(), ToolbarIcons::icon(QStringLiteral("lt")).cacheKey());
    EXPECT_EQ(ToolbarIcons::applicationIcon().cacheKey(), ToolbarIcons::applicationIcon().cacheKey());
    EXPECT_EQ(ToolbarIcons::editorImage(0).cacheKey(), ToolbarIcons::editorImage(0).cacheKey());
    EXPECT_NE(ToolbarIcons::editorImage(0).cacheKey(), ToolbarIcons::editorImage(1).cacheKey());
    EXPECT_EQ(ToolbarIcons::filesRead(), 0) << "handing an icon out reads no file";

    const QImage drawn = copy.pixmap(22, 22).toImage();
    EXPECT_EQ(ToolbarIcons::filesRead(), 1);
    EXPECT_EQ(drawn.size(), QSize(22, 22));
    bool opaque = false;
    for (int y = 0; y < drawn.height() && !opaque; ++y)
        for (int x = 0; x < drawn.width() && !opaque; ++x)
            opaque = qAlpha(drawn.pixel(x, y)) > 0;
    EXPECT_TRUE(opaque);
    // Other sizes, the disabled look and later copies use the picture read.
    EXPECT_FALSE(ToolbarIcons::icon(QStringLiteral("copy")).pixmap(32, 32).isNull());
    EXPECT_FALSE(copy.pixmap(QSize(16, 16), QIcon::Disabled).isNull());
    EXPECT_EQ(copy.actualSize(QSize(22, 22)), QSize(22, 22));
    EXPECT_EQ(ToolbarIcons::filesRead(), 1);
    EXPECT_NE(ToolbarIcons::icon(QStringLiteral("Paste")).pixmap(22, 22).toImage(), drawn);
    EXPECT_EQ(ToolbarIcons::filesRead(), 2);
    EXPECT_TRUE(ToolbarIcons::icon(QStringLiteral("NoSuchKey")).isNull());
}
