#pragma once
#include <QFile>
#include <QFileInfo>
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

    // Whether LibreOffice is there to open spreadsheets and dBASE files.
    static bool haveLibreOffice()
    {
        QProcess p;
        p.start(QStringLiteral("soffice"), { QStringLiteral("--version") });
        return p.waitForFinished(60000) && p.exitCode() == 0;
    }

    // The first sheet as LibreOffice Calc reads the file, converted to CSV in
    // outDir (LibreOffice's own filter for the file's kind, picked by its
    // name). Every cell comes back as Calc shows it; an empty cell is "".
    // inFilter names the import filter and its options where Calc would ask
    // (for a dBASE file: its character set, "dBase:ANSI").
    static IsamReadBack libreOffice(const QString &path, const QString &outDir, const QString &inFilter = {})
    {
        IsamReadBack out;
        QProcess p;
        p.setWorkingDirectory(outDir);
        QStringList args { QStringLiteral("-env:UserInstallation=file://") + outDir + QStringLiteral("/lo-profile"),
            QStringLiteral("--headless") };
        if (!inFilter.isEmpty())
            args << QStringLiteral("--infilter=") + inFilter;
        p.start(QStringLiteral("soffice"),
            args
                + QStringList { QStringLiteral("--convert-to"),
                    QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1"), QStringLiteral("--outdir"), outDir,
                    path });
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            out.failure = QStringLiteral("soffice: ") + QString::fromUtf8(p.readAllStandardError());
            return out;
        }
        const QString csv = outDir + u'/' + QFileInfo(path).completeBaseName() + QStringLiteral(".csv");
        QFile f(csv);
        if (!f.open(QIODevice::ReadOnly)) {
            out.failure = QStringLiteral("no CSV from soffice: ") + QString::fromUtf8(p.readAllStandardOutput());
            return out;
        }
        QList<QStringList> rows;
        const QString text = QString::fromUtf8(f.readAll());
        QStringList row;
        QString cell;
        bool quoted = false;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (quoted) {
                if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                    cell += u'"';
                    ++i;
                } else if (c == u'"') {
                    quoted = false;
                } else {
                    cell += c;
                }
            } else if (c == u'"') {
                quoted = true;
            } else if (c == u',') {
                row << cell;
                cell.clear();
            } else if (c == u'\n') {
                row << cell;
                cell.clear();
                rows << row;
                row.clear();
            } else if (c != u'\r') {
                cell += c;
            }
        }
        if (!cell.isEmpty() || !row.isEmpty())
            rows << (row << cell);
        if (!rows.isEmpty())
            out.columns = rows.takeFirst();
        out.rows = rows;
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
