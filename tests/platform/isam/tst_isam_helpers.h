#pragma once
#include "IsamDemoTable.h"
#include "IsamPagedFile.h"
#include "IsamReadBack.h"
#include "IsamTarget.h"
#include "IsamType.h"
#include "IsamValue.h"
#include <ombRuntime/BinaryHex.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/SafeFileWriter.h>
#include <ombRuntime/VbFormat.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

// The ISAM test's sources share these: its includes and the target test's cases
// and fixture.
using Format = IsamTarget::Format;

const QString N = IsamReadBack::nullText();

struct TargetCase
{
    const char *label;
    Format format;
    const char *reader; // isam_read.py format, or "sqlite"
    QString fileName; // inside the folder: what the reader opens
    QStringList expected[3];
    const char *version = ""; // the export type's name, where it chooses the file's version
};

inline void PrintTo(const TargetCase &c, std::ostream *os)
{
    *os << c.label;
}

// A target at the version an export type's name gives ("Paradox 4.x;"), on a
// folder or a workbook file.
inline std::unique_ptr<IsamTarget> openAt(Format f, const QString &path, const char *version)
{
    IsamTarget::Options options;
    options.versionName = QString::fromLatin1(version);
    QString error;
    auto t = IsamTarget::open(f, path, options, &error);
    EXPECT_TRUE(t) << error.toStdString();
    return t;
}

class IsamTargetTest : public ::testing::TestWithParam<TargetCase>
{
protected:
    QTemporaryDir m_dir;

    QString path(const QString &name = {}) const { return name.isEmpty() ? m_dir.path() : m_dir.filePath(name); }

    // The target opened on the folder, or on the file for the file formats.
    std::unique_ptr<IsamTarget> openTarget(Format f, const QString &fileName, IsamTarget::Options options = {})
    {
        QString error;
        const bool folder = f == Format::DBase || f == Format::Html || f == Format::Text || f == Format::Paradox;
        if (f == Format::Access) {
            EXPECT_TRUE(IsamTarget::createEmpty(f, path(fileName), &error)) << error.toStdString();
        }
        auto t = IsamTarget::open(f, folder ? path() : path(fileName), options, &error);
        EXPECT_TRUE(t) << error.toStdString();
        return t;
    }

    std::unique_ptr<IsamTarget> openCase(const TargetCase &c)
    {
        IsamTarget::Options options;
        options.versionName = QString::fromLatin1(c.version);
        return openTarget(c.format, c.fileName, options);
    }

    IsamReadBack readBack(const TargetCase &c, const QString &table)
    {
        const QString file = path(c.fileName);
        return QString::fromLatin1(c.reader) == u"sqlite" ? IsamReadBack::sqlite(file, table)
                                                          : IsamReadBack::file(QString::fromLatin1(c.reader), file);
    }
};
