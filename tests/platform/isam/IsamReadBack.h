#pragma once
#include "EventWait.h"
#include <QCoreApplication>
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

    // The values of one column, row by row.
    QStringList column(int index) const
    {
        QStringList out;
        for (const QStringList &row : rows)
            out << row.value(index);
        return out;
    }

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
        if (!p.waitForFinished(eventwait::kLimitMs) || p.exitCode() != 0) {
            *failure = program + u' ' + args.join(u' ') + QStringLiteral(": ")
                + QString::fromUtf8(p.readAllStandardError()) + p.errorString();
            return {};
        }
        return p.readAllStandardOutput();
    }

    // One reader process for the whole test program: starting Python costs
    // more than reading a file, so the files are handed to it one per line.
    static QProcess *readerProcess(QString *failure)
    {
        static QProcess *reader = nullptr;
        if (reader && reader->state() == QProcess::Running)
            return reader;
        delete reader;
        reader = new QProcess;
        reader->start(QStringLiteral("python3"), { QStringLiteral(OMB_ISAM_READER), QStringLiteral("--serve") });
        if (!reader->waitForStarted(60000)) {
            *failure = QStringLiteral("python3: ") + reader->errorString();
            return nullptr;
        }
        static bool ended = false;
        if (!ended) {
            ended = true;
            // Ended with the application: its input closed, it leaves by itself.
            qAddPostRoutine([] {
                if (!reader)
                    return;
                reader->closeWriteChannel();
                reader->waitForFinished(10000);
                delete reader;
                reader = nullptr;
            });
        }
        return reader;
    }

    // format: dbf, px, xlsx, wk1, wk3, html or text; or sqlite, with the table
    // read through Python's own sqlite3 module.
    static IsamReadBack file(const QString &format, const QString &path, const QString &table = {})
    {
        IsamReadBack out;
        QProcess *reader = readerProcess(&out.failure);
        if (!reader)
            return out;
        QJsonArray request { format, path };
        if (!table.isEmpty())
            request.append(table);
        reader->write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
        QByteArray line;
        while (!line.endsWith('\n')) {
            if (reader->canReadLine() || reader->waitForReadyRead(120000)) {
                line += reader->readLine();
                continue;
            }
            out.failure = QStringLiteral("isam_read.py gave no answer for %1: %2")
                              .arg(path, QString::fromUtf8(reader->readAllStandardError()));
            reader->kill();
            reader->waitForFinished(5000);
            return out;
        }
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.contains(QLatin1String("error"))) {
            out.failure = QStringLiteral("isam_read.py %1 %2: %3")
                              .arg(format, path, o.value(QLatin1String("error")).toString());
            return out;
        }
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
        return p.waitForFinished(eventwait::kLimitMs) && p.exitCode() == 0;
    }

    // The first sheet of each file as LibreOffice Calc reads it, every file
    // converted to CSV in outDir by one soffice run (Calc's own filter for
    // each file's kind, picked by its name). inFilter forces the import filter
    // and its options for every file of the run, where Calc would ask (for
    // dBASE files: their character set, "dBase:ANSI"). Every cell comes back
    // as Calc shows it; an empty cell is "". One result per path, in order; a
    // failure of the run is in every result.
    static QList<IsamReadBack> libreOffice(
        const QStringList &paths, const QString &outDir, int timeoutMs, const QString &inFilter = {})
    {
        QList<IsamReadBack> results;
        QProcess p;
        p.setWorkingDirectory(outDir);
        p.start(QStringLiteral("soffice"),
            QStringList { QStringLiteral("-env:UserInstallation=file://") + outDir + QStringLiteral("/lo-profile"),
                QStringLiteral("--headless") }
                + (inFilter.isEmpty() ? QStringList() : QStringList { QStringLiteral("--infilter=") + inFilter })
                + QStringList { QStringLiteral("--convert-to"),
                    QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1"), QStringLiteral("--outdir"), outDir }
                + paths);
        QString failure;
        if (!p.waitForFinished(timeoutMs) || p.exitCode() != 0)
            failure = QStringLiteral("soffice: ") + QString::fromUtf8(p.readAllStandardError()) + p.errorString();
        for (const QString &path : paths) {
            IsamReadBack out;
            out.failure = failure;
            if (failure.isEmpty())
                out.readCsv(outDir + u'/' + QFileInfo(path).completeBaseName() + QStringLiteral(".csv"));
            results << out;
        }
        return results;
    }

    // Rows of a CSV file as Calc writes it: the first line the column names.
    void readCsv(const QString &csv)
    {
        QFile f(csv);
        if (!f.open(QIODevice::ReadOnly)) {
            failure = QStringLiteral("no CSV from soffice: ") + csv;
            return;
        }
        QList<QStringList> table;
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
                table << row;
                row.clear();
            } else if (c != u'\r') {
                cell += c;
            }
        }
        if (!cell.isEmpty() || !row.isEmpty())
            table << (row << cell);
        if (!table.isEmpty())
            columns = table.takeFirst();
        rows = table;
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
