// bench_ado_saved_read [fields...]
// Writes a saved recordset (the persisted XML format) of one row of each
// number of fields (default 20000 and 100000: integers, texts and
// timestamps in turn), opens it with AdoRecordset::Open (adCmdFile) and
// prints the wall and processor time of the read, and the time per field.
//
// bench_ado_saved_read rows <rows> [rounds] [file]
// A saved recordset of that many rows of ten fields, one of each kind a
// reader tells apart (int, i8, float, number, string, boolean, date,
// dateTime, time, bin.hex), each row's values its own, read back rounds
// times (default 5); each read's wall and processor time, and the median.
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

// Ten fields of every kind, each row's values made from its number.
QByteArray savedRows(int rows)
{
    static const char *const types[] = { "dt:type=\"int\" dt:maxLength=\"4\" rs:precision=\"10\"",
        "dt:type=\"i8\" dt:maxLength=\"8\" rs:precision=\"19\"",
        "dt:type=\"float\" dt:maxLength=\"8\" rs:precision=\"15\"",
        "dt:type=\"number\" rs:dbtype=\"numeric\" dt:maxLength=\"19\" rs:scale=\"2\" rs:precision=\"12\"",
        "dt:type=\"string\" dt:maxLength=\"40\"", "dt:type=\"boolean\" dt:maxLength=\"2\"",
        "dt:type=\"date\" dt:maxLength=\"6\"",
        "dt:type=\"dateTime\" rs:dbtype=\"timestamp\" dt:maxLength=\"16\" rs:scale=\"6\" rs:precision=\"26\"",
        "dt:type=\"time\" dt:maxLength=\"6\"", "dt:type=\"bin.hex\" dt:maxLength=\"8\"" };
    constexpr int kinds = int(sizeof types / sizeof *types);
    QByteArray out = kHead;
    for (int i = 0; i < kinds; ++i)
        out += "<s:AttributeType name=\"f" + QByteArray::number(i) + "\" rs:number=\"" + QByteArray::number(i + 1)
            + "\" rs:nullable=\"true\"><s:datatype " + types[i] + " /></s:AttributeType>\n";
    out += "<s:extends type=\"rs:rowbase\" /></s:ElementType></s:Schema>\n<rs:data>\n";
    out.reserve(out.size() + qsizetype(rows) * 300);
    for (int r = 0; r < rows; ++r) {
        char real[32];
        const double d = r * 0.37 + 1.0 / 3.0;
        const QByteArray realText(real, std::to_chars(real, real + sizeof real, r % 2 ? d : -d).ptr - real);
        const QByteArray day
            = QByteArray::number(2000 + r % 30) + '-' + twoDigits(1 + r % 12) + '-' + twoDigits(1 + r % 28);
        const QByteArray time = twoDigits(r % 24) + ':' + twoDigits(r % 60) + ':' + twoDigits((r / 60) % 60);
        out += "<z:row f0=\"" + QByteArray::number(r * 7 - 350000) + "\" f1=\"" + QByteArray::number(r * 1234567891LL)
            + "\" f2=\"" + realText + "\" f3=\"" + QByteArray::number(r / 100) + '.' + twoDigits(r % 100)
            + "\" f4=\"text of row " + QByteArray::number(r) + "\" f5=\"" + (r % 3 ? "True" : "False") + "\" f6=\""
            + day + "\" f7=\"" + day + 'T' + time + '.' + QByteArray::number(100000 + r % 900000) + "\" f8=\"" + time
            + "\" f9=\"" + QByteArray::number(0x1000000000000000LL + r * 7919LL, 16) + "\" />\n";
    }
    return out + "</rs:data>\n</xml>\n";
}

int readRows(int rows, int rounds, QString file)
{
    QTemporaryDir dir;
    if (file.isEmpty())
        file = dir.filePath(QStringLiteral("rows.xml"));
    if (!QFile::exists(file)) {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(savedRows(rows)) < 0)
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
    if (argc > 2 && QByteArray(argv[1]) == "rows")
        return readRows(std::atoi(argv[2]), argc > 3 ? std::max(1, std::atoi(argv[3])) : 5,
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
