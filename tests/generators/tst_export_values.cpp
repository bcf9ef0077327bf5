#include "ExportRun.h"
#include "ExportTableStructure.h"
#include "ExportTypeList.h"
#include "ExportValueChecks.h"
#include "HostOdbcTest.h"
#include "IsamReadBack.h"
#include "IsamTarget.h"
#include "OdbcExec.h"
#include "ResultCellText.h"
#include "ScratchLibrary.h"
#include "SqliteOdbcTest.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/Progress.h>
#include <ombRuntime/ResultCursor.h>
#include <ombRuntime/ResultRow.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>

// Every kind of value through every export target, as one table: a row per
// value kind, a column per target. Each source row holds one value in one
// column (the others NULL), so that a value a target cannot hold concerns its own row only.
// Each cell, read back by a reader that shares no code with the program, is
// what the grid shows of the value, as far as the target keeps it, or the row
// is written with the value's field empty (a worksheet's or Lotus sheet's cell
// holding the grid's text instead), with a note that names the value as the
// grid shows it.

using namespace exportchecks;

namespace {

struct NoStop : Progress
{
    void step(qint64, qint64) override { }
    bool cancelled() const override { return false; }
};

struct Target
{
    QString entry; // the export wizard's entry, or "XML" for the saved recordset
    const char *reader;
    Keeps keeps;
    int fractionDigits; // of a time or timestamp it keeps: 9 all the grid shows, 3 milliseconds
    // The value kinds (row labels) it cannot hold: a row with such a value is
    // written with the field empty (the grid's text in a worksheet's or Lotus
    // sheet's cell) and a note naming the value as the grid shows it.
    std::set<std::string> refuses;
    // What it writes of a value kind where its own type keeps less than the
    // grid shows (a dBASE number's ten decimals).
    std::map<std::string, QString> writes {};
};

// A value kind: its label, the source column it is in and the SQL of the
// value; and, where the table states it, the grid's text of the value.
struct Kind
{
    const char *label;
    const char *column;
    const char *sql;
    const char *shows = nullptr;
};

// A source: the columns with their SQL types, and the value kinds.
struct Source
{
    const char *table;
    QList<QPair<QString, QString>> columns; // name, SQL type
    QList<Kind> kinds;
    // The Paradox field a number column becomes, by its type: "alpha" (its
    // values' text) or "number" (a double).
    QMap<QString, QString> paradoxFields {};
};

class ValueTable
{
public:
    ValueTable()
    {
        // The grid's ISO texts.
        QLocale::setDefault(QLocale::c());
        ResultCellText::refreshLocale();
    }

    QTemporaryDir m_dir;

    // The source table's rows through the recordset as the grid reads it:
    // each row's key, and the grid's text of its value.
    struct Row
    {
        QString kind;
        QString column;
        QString grid;
        std::optional<double> number; // the double, where the value is one (NaN and the infinities too)
    };

    // The double a value is, where it is one: a double, or the text of NaN or
    // an infinity (PostgreSQL's NUMERIC gives them as text).
    static std::optional<double> numberOf(const QVariant &v)
    {
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
            return v.toDouble();
        const QString t = v.typeId() == QMetaType::QString ? v.toString() : QString();
        if (t == u"NaN")
            return std::nan("");
        if (t == u"Infinity" || t == u"-Infinity")
            return t.startsWith(u'-') ? -HUGE_VAL : HUGE_VAL;
        return std::nullopt;
    }

    // Makes the source's table through `con` and checks it against every target.
    void check(const QString &connectionString, const Source &source, const QList<Target> &targets)
    {
        OdbcExec ex(connectionString);
        ASSERT_TRUE(ex.connected()) << ex.lastError().toStdString();
        QStringList defs;
        for (const auto &c : source.columns)
            defs << c.first + u' ' + c.second;
        QStringList sql { QStringLiteral("CREATE TABLE %1 (%2)").arg(QLatin1String(source.table), defs.join(u',')) };
        for (int k = 0; k < source.kinds.size(); ++k)
            sql << QStringLiteral("INSERT INTO %1 (K, %2) VALUES (%3, %4)")
                       .arg(QLatin1String(source.table), QLatin1String(source.kinds[k].column))
                       .arg(k + 1)
                       .arg(QLatin1String(source.kinds[k].sql));
        ASSERT_TRUE(ex.execAll(sql)) << ex.lastError().toStdString();
        auto con = AdoConnection::create();
        con->Open(connectionString);
        checkEveryTarget(con, source, targets);
        con->Close();
        ex.execAll({ QStringLiteral("DROP TABLE %1").arg(QLatin1String(source.table)) });
    }

    // Every target of the export wizard, and the saved recordset.
    void checkEveryTarget(const AdoConnectionPtr &con, const Source &source, const QList<Target> &targets)
    {
        QStringList columnNames;
        for (const auto &c : source.columns)
            columnNames << c.first;
        const QString select = QStringLiteral("SELECT * FROM %1 ORDER BY K").arg(QLatin1String(source.table));

        // What the grid shows of each row's value.
        QList<Row> rows;
        {
            AdoRecordsetPtr rs = AdoRecordset::create();
            rs->Open(select, con);
            for (; !rs->Eof(); rs->MoveNext()) {
                const int k = rs->Fields().Item(0).Value().toInt();
                const Kind &kind = source.kinds.at(k - 1);
                const int c = int(columnNames.indexOf(QLatin1String(kind.column)));
                // The cell's text as the grid reads it, which knows the column's type.
                const QString grid = ResultCellText::read(ResultRow(*rs, k), c);
                if (kind.shows) {
                    EXPECT_EQ(grid, QString::fromUtf8(kind.shows)) << kind.label;
                }
                rows << Row { QLatin1String(kind.label), QLatin1String(kind.column), grid,
                    numberOf(rs->fieldExactValue(c)) };
            }
        }
        ASSERT_EQ(rows.size(), source.kinds.size());

        const QStringList entries = ExportTypeList::wizardEntries();
        for (const Target &target : targets) {
            SCOPED_TRACE(target.entry.toStdString());
            QStringList types;
            QList<QStringList> back;
            QMap<int, QString> refused; // source row (from 0): reason
            QMap<int, QString> noted; // source row (from 0) written with a value otherwise: the note
            QJsonObject meta;
            if (target.entry == u"XML") {
                ASSERT_NO_FATAL_FAILURE(saveAndOpen(con, select, rows, columnNames, back, types));
            } else {
                ASSERT_NO_FATAL_FAILURE(exportTo(con, select, target, entries, back, refused, noted, types, meta));
            }
            if (QString::fromLatin1(target.reader) == u"px") {
                // The field is chosen by the column's type before any row is read.
                const QJsonArray fields = meta.value(QLatin1String("types")).toArray();
                for (auto f = source.paradoxFields.cbegin(); f != source.paradoxFields.cend(); ++f) {
                    const QString field = fields.at(columnNames.indexOf(f.key())).toString();
                    EXPECT_TRUE(field.startsWith(f.value() == u"alpha" ? u"01." : u"06."))
                        << f.key().toStdString() << " is the Paradox field " << field.toStdString() << ", not "
                        << f.value().toStdString();
                }
            }
            int written = 0;
            for (int r = 0; r < rows.size(); ++r) {
                const Row &row = rows[r];
                SCOPED_TRACE(row.kind.toStdString() + " (grid " + row.grid.toStdString() + ")");
                const bool refuses = target.refuses.count(row.kind.toStdString()) > 0;
                // No value keeps its row out: the rows of this table may be empty in every column.
                EXPECT_FALSE(refused.contains(r)) << "refused: " << refused.value(r).toStdString();
                if (refused.contains(r))
                    continue;
                ASSERT_LT(written, back.size());
                const QStringList &cells = back[written++];
                const int c = int(columnNames.indexOf(row.column));
                const QString reader = QString::fromLatin1(target.reader);
                if (refuses) {
                    EXPECT_TRUE(noted.value(r).contains(row.grid))
                        << "the note names the value otherwise: " << noted.value(r).toStdString();
                    // A sheet's cell takes the grid's text; any other field is left empty.
                    if (reader == u"xlsx" || reader == u"wk1" || reader == u"wk3")
                        EXPECT_EQ(cells.value(c), row.grid);
                    else
                        EXPECT_TRUE(cells.value(c) == IsamReadBack::nullText() || cells.value(c).isEmpty())
                            << "the field holds " << cells.value(c).toStdString();
                    continue;
                }
                EXPECT_FALSE(noted.contains(r) && cells.value(c) != row.grid && !noted.value(r).contains(row.grid))
                    << "a note that does not name the value: " << noted.value(r).toStdString();
                const bool timestampColumn = row.column.startsWith(u"TS");
                const bool timeColumn = timestampColumn || row.column == u"T";
                QString want = row.grid;
                if (const auto w = target.writes.find(row.kind.toStdString()); w != target.writes.end())
                    want = w->second;
                else if (timeColumn && QString::fromLatin1(target.reader) != u"xml") {
                    // A worksheet shows milliseconds by column: wherever the column's type has digits of a second.
                    const bool columnFormat = QString::fromLatin1(target.reader) == u"xlsx" && row.column != u"TS0";
                    want = keptMoment(row.grid, target.fractionDigits, columnFormat, timestampColumn);
                }
                const QString got = cells.value(c);
                const bool overridden = target.writes.count(row.kind.toStdString()) > 0;
                EXPECT_TRUE(sameValue(want, overridden ? std::nullopt : row.number, got, target.keeps))
                    << "wrote " << got.toStdString() << " for " << want.toStdString();
                // Every other column of the row is NULL (or empty, where the target has no NULL).
                for (int o = 1; o < cells.size(); ++o) {
                    if (o != c) {
                        EXPECT_TRUE(cells[o] == IsamReadBack::nullText() || cells[o].isEmpty())
                            << columnNames.value(o).toStdString() << " " << cells[o].toStdString();
                    }
                }
            }
            EXPECT_EQ(written, back.size());
        }
    }

    void exportTo(const AdoConnectionPtr &con, const QString &select, const Target &target, const QStringList &entries,
        QList<QStringList> &back, QMap<int, QString> &refused, QMap<int, QString> &noted, QStringList &types,
        QJsonObject &meta)
    {
        const int entry = int(entries.indexOf(target.entry));
        ASSERT_GE(entry, 0);
        const QString name = QStringLiteral("V%1").arg(entry);
        const QString reader = QString::fromLatin1(target.reader);
        exportchecks::NewTarget made = exportchecks::newTarget(QDir(m_dir.path()), entry, target.entry, name, reader);
        ASSERT_TRUE(made.target) << made.error.toStdString();
        const QString &file = made.file;
        IsamTarget *t = made.target.get();

        AdoRecordsetPtr rs = AdoRecordset::create();
        rs->setCacheSize(250);
        rs->Open(select, con);
        ResultCursor cursor(rs);
        QList<IsamColumn> columns;
        for (const ExportTableStructure::Line &l : ExportTableStructure::linesFor(cursor.fields())) {
            columns << ExportTableStructure::columnFor(l);
            types << l.typeDesc;
        }
        ASSERT_TRUE(t->createTable(name, columns)) << t->error().toStdString();
        ExportRun run(cursor, *t);
        run.rowFailed
            = [&](const ExportRun::FailedRow &f) { (f.written ? noted : refused)[int(f.sourceRow - 1)] = f.reason; };
        NoStop progress;
        ASSERT_EQ(int(run.run(progress)), int(ExportRun::Outcome::Complete)) << run.failure().toStdString();
        const IsamReadBack r = IsamReadBack::file(reader, file, reader == u"sqlite" ? name : QString());
        ASSERT_TRUE(r.failure.isEmpty()) << r.failure.toStdString();
        back = r.rows;
        meta = r.meta;
    }

    // The recordset saved as XML, its file checked by the independent reader
    // against the forms its declared types read, then opened again: each value
    // shows in the grid as it showed before.
    void saveAndOpen(const AdoConnectionPtr &con, const QString &select, const QList<Row> &rows,
        const QStringList &columnNames, QList<QStringList> &back, QStringList &types)
    {
        const QString file = m_dir.filePath(QStringLiteral("values.xml"));
        QFile::remove(file);
        {
            AdoRecordsetPtr rs = AdoRecordset::create();
            rs->setCursorLocation(adUseClient);
            rs->setCacheSize(1000);
            rs->Open(select, con);
            rs->Save(file, adPersistXML);
            rs->Close();
        }
        const IsamReadBack x = IsamReadBack::file(QStringLiteral("xml"), file);
        ASSERT_TRUE(x.failure.isEmpty()) << x.failure.toStdString();
        ASSERT_EQ(x.rows.size(), rows.size());
        for (const QJsonValue &t : x.meta.value(QLatin1String("types")).toArray())
            types << t.toString();
        // A string column holds each value as the grid shows it, as the file has it.
        for (int r = 0; r < rows.size(); ++r) {
            const int c = int(columnNames.indexOf(rows[r].column));
            if (types.value(c) == u"string") {
                EXPECT_EQ(x.rows[r].value(c), rows[r].grid) << rows[r].kind.toStdString() << " in the file";
            }
        }
        AdoRecordsetPtr rs = AdoRecordset::create();
        rs->Open(file, nullptr, adOpenUnspecified, adLockUnspecified, adCmdFile);
        ASSERT_EQ(rs->Fields().Count(), columnNames.size());
        for (; !rs->Eof(); rs->MoveNext()) {
            QStringList cells;
            for (int c = 0; c < rs->Fields().Count(); ++c) {
                const QVariant v = rs->fieldExactValue(c);
                cells << (omb::isDbNull(v) ? IsamReadBack::nullText() : ResultCellText::text(v));
            }
            back << cells;
        }
    }
};

const QList<Kind> IntegerKinds(const char *column, const char *prefix)
{
    static std::list<std::string> labels; // kept for the kinds' pointers
    QList<Kind> out;
    const char *values[][2] = { { "2^53", "9007199254740992" }, { "2^53+1", "9007199254740993" },
        { "123456789012345678", "123456789012345678" }, { "int64 max", "9223372036854775807" },
        { "int64 min", "-9223372036854775808" } };
    for (const auto &v : values) {
        labels.push_back(std::string(prefix) + " " + v[0]);
        out << Kind { labels.back().c_str(), column, v[1] };
    }
    return out;
}

// The value kinds each family of targets refuses: `all` every export target
// of typed fields (a value no column of its type holds, which a text file and
// an HTML table, whose every field is text, write as the grid shows it), the
// others one family besides. The saved recordset refuses nothing.
struct Refused
{
    std::set<std::string> all {};
    std::set<std::string> sqlite {};
    // dBASE's N fields: no NaN or infinity, the column's decimals and no
    // nonzero value that has no digit within them.
    std::set<std::string> dbase {};
    // Paradox's number fields: no NaN or infinity, no integer past 2^53.
    std::set<std::string> paradox {};
    // What dBASE writes of a value kind where its field keeps less than the
    // grid shows: a C field's trailing blanks are its own padding.
    std::map<std::string, QString> dbaseWrites {};
};

// Every export target with the value kinds it refuses. A target that holds
// text (text, HTML, Paradox's alpha fields, a worksheet's text cells, Lotus
// labels) writes NaN and the infinities as the grid shows them; SQLite keeps
// the infinities as REALs and refuses NaN, which a REAL would keep as NULL.
QList<Target> everyTarget(const Refused &r)
{
    const auto with = [&](const std::set<std::string> &more) {
        std::set<std::string> out = r.all;
        out.insert(more.begin(), more.end());
        return out;
    };
    const std::set<std::string> sheet = r.all;
    const std::set<std::string> sqlite = with(r.sqlite);
    const std::set<std::string> dbase = with(r.dbase);
    const std::set<std::string> paradox = with(r.paradox);
    return {
        { "Text;", "text", Keeps::Text, 9, {} },
        { "HTML Export;", "html", Keeps::Text, 9, {} },
        { "Access", "sqlite", Keeps::Binary, 9, sqlite },
        { "dBASE III;", "dbf", Keeps::Digits, 3, dbase, r.dbaseWrites },
        { "dBASE IV;", "dbf", Keeps::Digits, 3, dbase, r.dbaseWrites },
        { "dBASE 5.0;", "dbf", Keeps::Digits, 3, dbase, r.dbaseWrites },
        { "Paradox 3.x;", "px", Keeps::Binary, 3, paradox },
        { "Paradox 4.x;", "px", Keeps::Binary, 3, paradox },
        { "Paradox 5.x;", "px", Keeps::Binary, 3, paradox },
        { "Excel 3.0;", "xlsx", Keeps::Binary, 3, sheet },
        { "Excel 4.0;", "xlsx", Keeps::Binary, 3, sheet },
        { "Excel 5.0;", "xlsx", Keeps::Binary, 3, sheet },
        { "Excel 8.0;", "xlsx", Keeps::Binary, 3, sheet },
        { "Lotus WK1;", "wk1", Keeps::Binary, 9, sheet },
        { "Lotus WK3;", "wk3", Keeps::Binary, 9, sheet },
        { "XML", "xml", Keeps::Text, 9, {} },
    };
}

} // namespace

class ExportValuesSqliteTest : public SqliteOdbcTest
{
protected:
    ValueTable m_table;
};

TEST_F(ExportValuesSqliteTest, EveryValueKindFromSqliteThroughEveryTarget)
{
    // The driver describes NUMERIC and DECIMAL columns as doubles, with their
    // declared digits or none, and DECIMAL by another way than NUMERIC.
    Source source { "VALS",
        { { "K", "INTEGER" }, { "T", "TEXT" }, { "N", "NUMERIC" }, { "I", "INTEGER" }, { "D", "DOUBLE" },
            { "M", "DECIMAL(10,2)" }, { "N20", "NUMERIC(20,0)" }, { "DX", "DECIMAL" }, { "V", "VARCHAR(10)" } },
        {}, { { "N", "alpha" }, { "N20", "alpha" }, { "DX", "alpha" }, { "M", "number" }, { "D", "number" } } };
    source.kinds << Kind { "blob in TEXT", "T", "x'00ff41'" } << Kind { "blob in NUMERIC", "N", "x'00ff'" };
    source.kinds << IntegerKinds("I", "INTEGER") << IntegerKinds("N", "NUMERIC") << IntegerKinds("N20", "NUMERIC(20,0)")
                 << IntegerKinds("DX", "DECIMAL")
                 // SQLite keeps it whole though the column declares ten digits.
                 << Kind { "DECIMAL(10,2) 2^53+1", "M", "9007199254740993" };
    source.kinds << Kind { "double 1e15", "D", "1e15" } << Kind { "double 1e16", "D", "1e16" }
                 << Kind { "double 123456789012345680", "D", "123456789012345680.0" }
                 << Kind { "double 1000000000000001", "D", "1000000000000001.0" }
                 << Kind { "double subnormal", "D", "4.9e-324" } << Kind { "+Infinity", "D", "9e999" }
                 << Kind { "-Infinity", "D", "-9e999" } << Kind { "DECIMAL", "M", "12.5" };
    // A variable-width column's blanks are data, kept by every target but
    // dBASE, whose C fields are padded with blanks to their width: there the
    // trailing blanks cannot be told from the padding, and a value of blanks
    // only is the blank field that a NULL and an empty text are.
    source.kinds << Kind { "VARCHAR trailing blanks", "V", "'x  '", "x  " }
                 << Kind { "VARCHAR blanks only", "V", "'   '", "   " };

    // A binary value in a number column is no number anywhere; a number
    // field keeps no infinity. Paradox keeps a column of more than fifteen
    // digits, or of digits not declared, as text; a column of fewer stays a
    // number field, which keeps no integer past 2^53. A dBASE N field's ten
    // decimals hold no digit of the smallest subnormal.
    Refused refused;
    refused.all = { "blob in NUMERIC" };
    refused.dbase = { "+Infinity", "-Infinity", "double subnormal" };
    refused.paradox = { "+Infinity", "-Infinity", "DECIMAL(10,2) 2^53+1" };
    refused.dbaseWrites = { { "VARCHAR trailing blanks", QStringLiteral("x") }, { "VARCHAR blanks only", QString() } };
    m_table.check(connectionString(), source, everyTarget(refused));
}

class ExportValuesHostTest : public HostOdbcTest
{
protected:
    void SetUp() override
    {
        HostOdbcTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_db = std::make_unique<OdbcExec>(connectionString());
        ASSERT_TRUE(m_db->connected()) << m_db->lastError().toStdString();
        ASSERT_TRUE(scratchlibrary::make(*m_db, m_lib)) << m_db->lastError().toStdString();
    }
    void TearDown() override
    {
        if (m_db)
            scratchlibrary::drop(*m_db, m_lib);
    }
    const QString m_lib = scratchlibrary::name(QStringLiteral("EXV"));
    std::unique_ptr<OdbcExec> m_db;
    ValueTable m_table;
};

// PostgreSQL behind the host stand-in: 64-bit and NUMERIC(20,0) integers,
// doubles with their infinities, times and timestamps with the digits of a
// second their types have, and midnight. The times are PostgreSQL's time(6)
// (the host's TIME, and its TIME '...', have whole seconds).
TEST_F(ExportValuesHostTest, EveryValueKindFromPostgresqlThroughEveryTarget)
{
    const QString table = m_lib + QStringLiteral(".VALS");
    const QByteArray tableName = table.toLatin1();
    Source source { tableName.constData(),
        { { "K", "INTEGER" }, { "B", "BIGINT" }, { "N", "NUMERIC(20,0)" }, { "D", "DOUBLE PRECISION" },
            { "T", "TIME(6)" }, { "TS0", "TIMESTAMP(0)" }, { "TS3", "TIMESTAMP(3)" }, { "TS6", "TIMESTAMP(6)" },
            { "M", "NUMERIC(10,2)" }, { "C", "CHAR(10)" }, { "V", "VARCHAR(10)" } },
        {}, { { "N", "alpha" }, { "M", "number" }, { "D", "number" } } };
    source.kinds << IntegerKinds("B", "BIGINT") << IntegerKinds("N", "NUMERIC");
    source.kinds << Kind { "double 1e15", "D", "1e15" } << Kind { "double 1e16", "D", "1e16" }
                 << Kind { "double 123456789012345680", "D", "123456789012345680" }
                 << Kind { "double 1000000000000001", "D", "1000000000000001" }
                 << Kind { "double subnormal", "D", "4.9e-324" }
                 << Kind { "+Infinity", "D", "CAST('Infinity' AS DOUBLE PRECISION)" }
                 << Kind { "-Infinity", "D", "CAST('-Infinity' AS DOUBLE PRECISION)" }
                 << Kind { "double NaN", "D", "CAST('NaN' AS DOUBLE PRECISION)", "NaN" }
                 << Kind { "NUMERIC(10,2) NaN", "M", "CAST('NaN' AS NUMERIC(10,2))", "NaN" }
                 // a fixed-width column's trailing blanks are its padding; leading blanks, and a
                 // variable-width column's trailing ones, are data
                 << Kind { "CHAR", "C", "'x'", "x" } << Kind { "CHAR leading blank", "C", "' x'", " x" }
                 << Kind { "VARCHAR trailing blanks", "V", "'x  '", "x  " }
                 // midnight first: a worksheet column shows the digits its type has from its first row on
                 << Kind { "TIME midnight", "T", "TIME '00:00:00'" }
                 << Kind { "TIME", "T", "'12:34:56.123456'::TIME(6)" }
                 << Kind { "TIMESTAMP(0) midnight", "TS0", "TIMESTAMP '2024-01-01 00:00:00'" }
                 << Kind { "TIMESTAMP(0)", "TS0", "TIMESTAMP '2024-02-29 23:59:59'" }
                 << Kind { "TIMESTAMP(3) midnight", "TS3", "TIMESTAMP '2024-01-01 00:00:00'" }
                 << Kind { "TIMESTAMP(3)", "TS3", "TIMESTAMP '2024-02-29 23:59:59.123'" }
                 << Kind { "TIMESTAMP(6) midnight", "TS6", "TIMESTAMP '2024-01-01 00:00:00'" }
                 << Kind { "TIMESTAMP(6)", "TS6", "TIMESTAMP '2024-02-29 23:59:59.123456'" }
                 << Kind { "TIMESTAMP(6) micro", "TS6", "TIMESTAMP '1999-12-31 00:00:00.000001'" }
                 // milliseconds are cut, never rounded up: not into the next day, nor the next second
                 << Kind { "TIMESTAMP(6) last millisecond", "TS6", "TIMESTAMP '2024-02-29 23:59:59.9996'",
                        "2024-02-29T23:59:59.999600" }
                 << Kind { "TIMESTAMP(6) half millisecond", "TS6", "TIMESTAMP '2024-02-29 12:00:00.1235'",
                        "2024-02-29T12:00:00.123500" }
                 << Kind { "TIME last millisecond", "T", "'23:59:59.9996'::TIME(6)", "23:59:59.999600" }
                 << Kind { "DECIMAL", "M", "12.50" };

    // NaN and the infinities are written as the grid shows them wherever the
    // target holds text; a number field refuses them (and SQLite, NaN).
    const std::set<std::string> noNumber { "+Infinity", "-Infinity", "double NaN", "NUMERIC(10,2) NaN" };
    Refused refused;
    refused.sqlite = { "double NaN", "NUMERIC(10,2) NaN" };
    refused.dbase = noNumber;
    refused.dbase.insert("double subnormal");
    refused.paradox = noNumber;
    refused.dbaseWrites = { { "VARCHAR trailing blanks", QStringLiteral("x") } };
    m_table.check(connectionString(), source, everyTarget(refused));
}

// A NUMERIC column without declared digits, which the driver describes as
// NUMERIC(28,6) whatever it holds: every target but dBASE writes its values as
// the grid shows them, integers past 2^53 and more than six decimals alike
// (Paradox as text, as the wider decimals). A dBASE N field has the six
// decimals, and refuses a value of more, naming it as the grid shows it.
TEST_F(ExportValuesHostTest, UndeclaredNumericFromPostgresqlThroughEveryTarget)
{
    const QString table = m_lib + QStringLiteral(".VALU");
    const QByteArray tableName = table.toLatin1();
    Source source { tableName.constData(), { { "K", "INTEGER" }, { "NU", "NUMERIC" } }, IntegerKinds("NU", "NUMERIC"),
        { { "NU", "alpha" } } };
    source.kinds << Kind { "NUMERIC 7 decimals", "NU", "1.1234567" }
                 << Kind { "NUMERIC -7 decimals", "NU", "-0.0000001" } << Kind { "NUMERIC 1.50", "NU", "1.50" }
                 << Kind { "NUMERIC 2^53+1 with decimals", "NU", "9007199254740993.1234567" }
                 << Kind { "NUMERIC 30 digits", "NU", "123456789012345678901234567890" }
                 << Kind { "NUMERIC 31 places", "NU", "-1234567890123456789012345678.9" }
                 << Kind { "NUMERIC NaN", "NU", "'NaN'", "NaN" }
                 << Kind { "NUMERIC Infinity", "NU", "'Infinity'", "Infinity" }
                 << Kind { "NUMERIC -Infinity", "NU", "'-Infinity'", "-Infinity" };
    Refused refused;
    // Past the N field's six decimals, or its 22 places before the point; and
    // NaN and the infinities, which no N field holds.
    refused.dbase = { "NUMERIC 7 decimals", "NUMERIC -7 decimals", "NUMERIC 2^53+1 with decimals", "NUMERIC 30 digits",
        "NUMERIC 31 places", "NUMERIC NaN", "NUMERIC Infinity", "NUMERIC -Infinity" };
    // Past the Paradox text field's 30 places: the described digits, sign and
    // point. The text field takes NaN and the infinities as the grid shows them.
    refused.paradox = { "NUMERIC 31 places" };
    // Digits that neither a 64-bit integer nor a double keeps: a SQLite NUMERIC
    // column would store them as the nearest REAL. A REAL keeps the infinities,
    // but would keep NaN as NULL.
    refused.sqlite = { "NUMERIC 2^53+1 with decimals", "NUMERIC 30 digits", "NUMERIC 31 places", "NUMERIC NaN" };
    m_table.check(connectionString(), source, everyTarget(refused));
}

// The export wizard's Setup Table gives a time or timestamp column the digits
// of a second its type has, those the grid and the exports write.
TEST_F(ExportValuesHostTest, SetupTableGivesTimesTheDigitsOfTheirType)
{
    auto con = AdoConnection::create();
    con->Open(connectionString());
    auto rs = AdoRecordset::create();
    rs->Open(
        QStringLiteral("SELECT CAST('12:34:56.123456'::TIME(6) AS TIME(6)) AS T6, CAST(TIME '12:34:56' AS TIME(0)) "
                       "AS T0, CAST(TIMESTAMP '2024-02-29 23:59:59.123' AS TIMESTAMP(3)) AS TS3"),
        con);
    QStringList scales;
    for (const ExportTableStructure::Line &l : ExportTableStructure::linesFor(rs->Fields()))
        scales << l.sourceName + u'=' + l.scale;
    EXPECT_EQ(scales, QStringList({ "T6=6", "T0=0", "TS3=3" }));
    rs->MoveFirst();
    EXPECT_EQ(ResultCellText::text(rs->fieldExactValue(0)), QStringLiteral("12:34:56.123456"));
    con->Close();
}
