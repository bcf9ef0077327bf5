// bench_ado_saved_read [fields...]
// Writes a saved recordset (the persisted XML format) of one row of each
// number of fields (default 20000 and 100000: integers, texts and
// timestamps in turn), opens it with AdoRecordset::Open (adCmdFile) and
// prints the wall and processor time of the read, and the time per field.
//
// bench_ado_saved_read <kind> <rows> [rounds] [file]
// A saved recordset of that many rows of ten fields, each row's values its
// own, read back rounds times (default 5); each read's wall and processor
// time, and the median. The kind "rows" gives one field of each kind a reader
// tells apart (int, i8, float, number, string, boolean, date, dateTime, time,
// bin.hex); the name of one of those kinds, or "currency" (i8 of rs:dbtype
// currency, none to four decimals, either sign), "texts" (strings of 200 to
// 2,000 ASCII characters) or "utf8texts" (the same of letters that are not
// ASCII: Latin, Greek, Japanese), gives ten fields of that kind.
// The file is written to `file` where it does not exist yet (else read as it
// is), so that two builds read the same bytes; under callgrind, one round
// with --toggle-collect='readPersistedXml*' counts the reader alone.
// A timed program, not a test.
#include "BenchRounds.h"
#include <ombRuntime/AdoRecordset.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const char *const kHead = "<xml xmlns:s=\"uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882\" "
                          "xmlns:dt=\"uuid:C2F41010-65B3-11d1-A29F-00AA00C14882\" "
                          "xmlns:rs=\"urn:schemas-microsoft-com:rowset\" xmlns:z=\"#RowsetSchema\">\n"
                          "<s:Schema id=\"RowsetSchema\"><s:ElementType name=\"row\" content=\"eltOnly\">\n";

QByteArray savedRow(int fields)
{
    QByteArray out = kHead;
    static const char *const types[] = { "dt:type=\"int\" dt:maxLength=\"4\"", "dt:type=\"string\" dt:maxLength=\"20\"",
        "dt:type=\"dateTime\" rs:dbtype=\"timestamp\" dt:maxLength=\"16\"" };
    static const char *const values[] = { "123456", "text of a field", "2024-02-29T23:59:59.123" };
    for (int i = 0; i < fields; ++i)
        out += "<s:AttributeType name=\"f" + QByteArray::number(i) + "\" rs:number=\"" + QByteArray::number(i + 1)
            + "\"><s:datatype " + types[i % 3] + " /></s:AttributeType>\n";
    out += "<s:extends type=\"rs:rowbase\" /></s:ElementType></s:Schema>\n<rs:data>\n<z:row";
    for (int i = 0; i < fields; ++i)
        out += " f" + QByteArray::number(i) + "=\"" + values[i % 3] + "\"";
    return out + " />\n</rs:data>\n</xml>\n";
}

QByteArray twoDigits(int n)
{
    return QByteArray::number(n).rightJustified(2, '0');
}

// One kind of field a reader tells apart: its declaration and its value in row r.
struct Kind
{
    const char *name;
    const char *type;
    QByteArray (*value)(int r, int k); // k: the field's place, so that the fields of a row differ
};

QByteArray realValue(int r, int k)
{
    char real[32];
    const double d = r * 0.37 + 1.0 / 3.0 + k;
    return QByteArray(real, std::to_chars(real, real + sizeof real, r % 2 ? d : -d).ptr - real);
}

QByteArray dayValue(int r, int k)
{
    return QByteArray::number(2000 + (r + k) % 30) + '-' + twoDigits(1 + r % 12) + '-' + twoDigits(1 + r % 28);
}

QByteArray timeValue(int r, int k)
{
    return twoDigits((r + k) % 24) + ':' + twoDigits(r % 60) + ':' + twoDigits((r / 60) % 60);
}

// Up to eight integer digits and k % 5 decimals, negative in every other row.
QByteArray currencyValue(int r, int k)
{
    const long long n = (r * 7919LL + k * 104729LL) % 100000000LL;
    QByteArray value = (r % 2 ? "-" : "") + QByteArray::number(n / 1000);
    if (k % 5)
        value += '.' + QByteArray::number(n % 10000).rightJustified(4, '0').left(k % 5);
    return value;
}

// 200 * (k + 1) ASCII characters, begun with the row's number.
QByteArray longTextValue(int r, int k)
{
    static const QByteArray filler = QByteArray("the quick brown fox jumps over the lazy dog, ").repeated(50);
    const QByteArray head = "row " + QByteArray::number(r) + ": ";
    return head + filler.left(200 * (k + 1) - head.size());
}

// As longTextValue, in letters that are not ASCII (two and three bytes in UTF-8).
QByteArray longUtf8Value(int r, int k)
{
    static const QString filler = QStringLiteral("Grüße aus Köln, Ελληνικά γράμματα, 日本語の文章, ").repeated(60);
    const QString head = QStringLiteral("row %1: ").arg(r);
    return (head + filler.left(200 * (k + 1) - head.size())).toUtf8();
}

const Kind kKinds[] = {
    { "int", "dt:type=\"int\" dt:maxLength=\"4\" rs:precision=\"10\"",
        [](int r, int k) { return QByteArray::number(r * 7 - 350000 + k); } },
    { "i8", "dt:type=\"i8\" dt:maxLength=\"8\" rs:precision=\"19\"",
        [](int r, int k) { return QByteArray::number(r * 1234567891LL + k); } },
    { "float", "dt:type=\"float\" dt:maxLength=\"8\" rs:precision=\"15\"", realValue },
    { "number", "dt:type=\"number\" rs:dbtype=\"numeric\" dt:maxLength=\"19\" rs:scale=\"2\" rs:precision=\"12\"",
        [](int r, int k) { return QByteArray::number(r / 100 + k) + '.' + twoDigits(r % 100); } },
    { "string", "dt:type=\"string\" dt:maxLength=\"40\"",
        [](int r, int k) { return "text of row " + QByteArray::number(r) + ' ' + QByteArray::number(k); } },
    { "boolean", "dt:type=\"boolean\" dt:maxLength=\"2\"",
        [](int r, int k) { return QByteArray((r + k) % 3 ? "True" : "False"); } },
    { "date", "dt:type=\"date\" dt:maxLength=\"6\"", dayValue },
    { "dateTime", "dt:type=\"dateTime\" rs:dbtype=\"timestamp\" dt:maxLength=\"16\" rs:scale=\"6\" rs:precision=\"26\"",
        [](int r, int k) {
            return dayValue(r, k) + 'T' + timeValue(r, k) + '.' + QByteArray::number(100000 + r % 900000);
        } },
    { "time", "dt:type=\"time\" dt:maxLength=\"6\"", timeValue },
    { "bin.hex", "dt:type=\"bin.hex\" dt:maxLength=\"8\"",
        [](int r, int k) { return QByteArray::number(0x1000000000000000LL + r * 7919LL + k, 16); } },
    { "currency", "dt:type=\"i8\" rs:dbtype=\"currency\" dt:maxLength=\"8\" rs:precision=\"19\"", currencyValue },
    { "texts", "dt:type=\"string\" dt:maxLength=\"2000\"", longTextValue },
    { "utf8texts", "dt:type=\"string\" dt:maxLength=\"2000\"", longUtf8Value },
}; // the first ten: the file of every kind

// A saved recordset of ten fields: each of the kind `one`, or where it is
// null, field k of the k-th kind.
QByteArray savedFile(int rows, const Kind *one)
{
    const auto kindOf = [one](int k) -> const Kind & { return one ? *one : kKinds[k]; };
    QByteArray out = kHead;
    for (int k = 0; k < 10; ++k)
        out += "<s:AttributeType name=\"f" + QByteArray::number(k) + "\" rs:number=\"" + QByteArray::number(k + 1)
            + "\" rs:nullable=\"true\"><s:datatype " + kindOf(k).type + " /></s:AttributeType>\n";
    out += "<s:extends type=\"rs:rowbase\" /></s:ElementType></s:Schema>\n<rs:data>\n";
    for (int r = 0; r < rows; ++r) {
        out += "<z:row";
        for (int k = 0; k < 10; ++k)
            out += " f" + QByteArray::number(k) + "=\"" + kindOf(k).value(r, k) + '"';
        out += " />\n";
    }
    return out + "</rs:data>\n</xml>\n";
}

const Kind *kind(const char *name)
{
    for (const Kind &k : kKinds)
        if (std::strcmp(k.name, name) == 0)
            return &k;
    return std::strcmp(name, "rows") == 0 ? &kKinds[0] : nullptr;
}

// "rows": one field of each of the first ten kinds; a kind's name: ten fields of it.
QByteArray savedKind(const char *name, int rows)
{
    return savedFile(rows, std::strcmp(name, "rows") == 0 ? nullptr : kind(name));
}

int readRows(const char *kind, int rows, int rounds, QString file)
{
    QTemporaryDir dir;
    if (file.isEmpty())
        file = dir.filePath(QStringLiteral("rows.xml"));
    if (!QFile::exists(file)) {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(savedKind(kind, rows)) < 0)
            return 1;
    }
    std::vector<double> walls, cpus;
    for (int i = 0; i < rounds; ++i) {
        ombbench::Stopwatch watch;
        watch.start();
        auto rs = AdoRecordset::create();
        rs->Open(file, nullptr, adOpenUnspecified, adLockUnspecified, adCmdFile);
        walls.push_back(watch.seconds());
        cpus.push_back(watch.cpuSeconds());
        if (rs->Fields().Count() != 10 || rs->RecordCount() != rows)
            return 1;
        std::printf("%d rows x 10 fields: wall %.3f s, cpu %.3f s\n", rows, walls.back(), cpus.back());
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    std::printf("median of %d: wall %.3f s, cpu %.3f s\n", rounds, walls[walls.size() / 2], cpus[cpus.size() / 2]);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 2 && kind(argv[1]))
        return readRows(argv[1], std::atoi(argv[2]), argc > 3 ? std::max(1, std::atoi(argv[3])) : 5,
            argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString());
    QList<int> counts;
    for (int i = 1; i < argc; ++i)
        counts << std::atoi(argv[i]);
    if (counts.isEmpty())
        counts = { 20000, 100000 };
    QTemporaryDir dir;
    for (const int fields : counts) {
        const QString file = dir.filePath(QStringLiteral("row%1.xml").arg(fields));
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(savedRow(fields)) < 0)
            return 1;
        f.close();
        ombbench::Stopwatch watch;
        watch.start();
        auto rs = AdoRecordset::create();
        rs->Open(file, nullptr, adOpenUnspecified, adLockUnspecified, adCmdFile);
        const double wall = watch.seconds();
        const double cpu = watch.cpuSeconds();
        if (rs->Fields().Count() != fields || rs->RecordCount() != 1)
            return 1;
        std::printf("%7d fields: wall %.3f s, cpu %.3f s, %.2f us a field\n", fields, wall, cpu, wall * 1e6 / fields);
    }
    return 0;
}
