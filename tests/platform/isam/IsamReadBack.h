#pragma once
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

// Reads an export's file back with readers that share no code with the
// program: the sqlite3 program for the SQLite target, isam_read.py (Python's
// own struct, zipfile, xml and html modules) for the others. A NULL comes back
// as "<NULL>" so that it compares apart from an empty text.
struct IsamReadBack
{
    QStringList columns;
    QList<QStringList> rows;
    QJsonObject meta;
    QString failure;

    static QString nullText() { return QStringLiteral("<NULL>"); }

    static QString fromJson(const QJsonValue &v)
    {
        if (v.isNull() || v.isUndefined())
            return nullText();
        if (v.isDouble()) {
            const double d = v.toDouble();
            return d == qint64(d) && qAbs(d) < 1e15 ? QString::number(qint64(d)) : QString::number(d, 'g', 15);
        }
        return v.toString();
    }

    static QByteArray run(const QString &program, const QStringList &args, QString *failure)
    {
        QProcess p;
        p.start(program, args);
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            *failure = program + u' ' + args.join(u' ') + QStringLiteral(": ")
                + QString::fromUtf8(p.readAllStandardError()) + p.errorString();
            return {};
        }
        return p.readAllStandardOutput();
    }

    // format: dbf, xlsx, wk1, html or text.
    static IsamReadBack file(const QString &format, const QString &path)
    {
        IsamReadBack out;
        const QByteArray json
            = run(QStringLiteral("python3"), { QStringLiteral(OMB_ISAM_READER), format, path }, &out.failure);
        if (!out.failure.isEmpty())
            return out;
        const QJsonObject o = QJsonDocument::fromJson(json).object();
        for (const QJsonValue &c : o.value(QLatin1String("columns")).toArray())
            out.columns << fromJson(c);
        for (const QJsonValue &r : o.value(QLatin1String("rows")).toArray()) {
            QStringList row;
            for (const QJsonValue &v : r.toArray())
                row << fromJson(v);
            out.rows << row;
        }
        out.meta = o.value(QLatin1String("meta")).toObject();
        return out;
    }

    // The table's rows through the sqlite3 program, values in column order.
    static IsamReadBack sqlite(const QString &path, const QString &table)
    {
        IsamReadBack out;
        const QString quoted = u'"' + QString(table).replace(u'"', QStringLiteral("\"\"")) + u'"';
        const QByteArray info = run(QStringLiteral("sqlite3"),
            { QStringLiteral("-json"), path, QStringLiteral("PRAGMA table_info(%1)").arg(quoted) }, &out.failure);
        if (!out.failure.isEmpty())
            return out;
        for (const QJsonValue &c : QJsonDocument::fromJson(info).array())
            out.columns << c.toObject().value(QLatin1String("name")).toString();
        const QByteArray json = run(QStringLiteral("sqlite3"),
            { QStringLiteral("-json"), path, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(quoted) },
            &out.failure);
        if (!out.failure.isEmpty())
            return out;
        for (const QJsonValue &r : QJsonDocument::fromJson(json).array()) {
            QStringList row;
            for (const QString &c : std::as_const(out.columns))
                row << fromJson(r.toObject().value(c));
            out.rows << row;
        }
        return out;
    }
};
