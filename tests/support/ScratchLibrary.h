#pragma once
// A throw-away library on the host stand-in, named by a prefix and the test's
// process so that runs side by side never meet, and dropped with all it holds.
// A test that makes files makes them in one of these, never in DEMOLIB: other
// tests list and count DEMOLIB's files while it runs.
#include "OdbcExec.h"

#include <QCoreApplication>
#include <QString>

namespace scratchlibrary {

// The library's name: the prefix (a few letters) and up to five digits of the
// process, within the host's ten characters of a system name.
inline QString name(const QString &prefix)
{
    return prefix + QString::number(QCoreApplication::applicationPid() % 100000);
}

// Drops a library of the name left by an earlier run and makes it anew; false
// with db's error when the library could not be made.
inline bool make(OdbcExec &db, const QString &library)
{
    db.exec(QStringLiteral("drop schema if exists %1 cascade").arg(library));
    return db.exec(QStringLiteral("create schema %1").arg(library));
}

inline void drop(OdbcExec &db, const QString &library)
{
    db.exec(QStringLiteral("drop schema if exists %1 cascade").arg(library));
}

} // namespace scratchlibrary
