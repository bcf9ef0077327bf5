#pragma once
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <gtest/gtest.h>

// Small helpers of the host service tests.
namespace HostTestTools {

// The first column of every row, as trimmed text.
inline QStringList column(const AdoConnectionPtr &connection, const QString &sql)
{
    QStringList out;
    const auto rs = AdoRecordset::create();
    rs->Open(sql, connection);
    for (; !rs->Eof(); rs->MoveNext())
        out << rs->Fields().Item(0).Value().toString().trimmed();
    rs->Close();
    return out;
}

// Writes the Java source as <className>.java into the folder and compiles it
// with javac; the failure names the compiler's output and the source.
inline ::testing::AssertionResult javaCompiles(const QString &folder, const QString &className, const QString &source)
{
    const QString javac = QStandardPaths::findExecutable(QStringLiteral("javac"));
    if (javac.isEmpty())
        return ::testing::AssertionFailure() << "javac is needed: scripts/setup installs a JDK";
    QDir().mkpath(folder);
    QFile f(folder + QLatin1Char('/') + className + QStringLiteral(".java"));
    if (!f.open(QIODevice::WriteOnly))
        return ::testing::AssertionFailure() << "cannot write " << f.fileName().toStdString();
    f.write(source.toUtf8());
    f.close();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(javac, { QStringLiteral("-d"), folder, f.fileName() });
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return ::testing::AssertionFailure() << p.readAll().toStdString() << "\n" << source.toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace HostTestTools
