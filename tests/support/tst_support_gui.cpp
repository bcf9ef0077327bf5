#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QSettings>
#include <QStandardPaths>
#include <gtest/gtest.h>

TEST(SupportGuiTest, WidgetsDrawOnTheOffscreenPlatform)
{
    EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    QMainWindow w;
    auto *label = new QLabel(QStringLiteral("x"));
    label->setAutoFillBackground(true);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, QColor(10, 200, 30));
    label->setPalette(p);
    w.setCentralWidget(label);
    w.resize(200, 100);
    w.show();
    const QImage img = w.grab().toImage();
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.pixelColor(img.width() / 2, img.height() - 5), QColor(10, 200, 30));
}

TEST(SupportGuiTest, SettingsLandInAThrowAwayFolder)
{
    QSettings s(QSettings::IniFormat, QSettings::UserScope, "Ombrix40", "Startup");
    s.setValue("Probe", "1");
    s.sync();
    EXPECT_TRUE(s.fileName().contains("ombrix-test-")) << s.fileName().toStdString();
}
