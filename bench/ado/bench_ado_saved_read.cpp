// bench_ado_saved_read [fields...]
// Writes a saved recordset (the persisted XML format) of one row of each
// number of fields (default 20000 and 100000: integers, texts and
// timestamps in turn), opens it with AdoRecordset::Open (adCmdFile) and
// prints the wall and processor time of the read, and the time per field.
// A timed program, not a test.
#include "BenchRounds.h"
#include <ombRuntime/AdoRecordset.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

QByteArray savedRow(int fields)
{
    QByteArray out = "<xml xmlns:s=\"uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882\" "
                     "xmlns:dt=\"uuid:C2F41010-65B3-11d1-A29F-00AA00C14882\" "
                     "xmlns:rs=\"urn:schemas-microsoft-com:rowset\" xmlns:z=\"#RowsetSchema\">\n"
                     "<s:Schema id=\"RowsetSchema\"><s:ElementType name=\"row\" content=\"eltOnly\">\n";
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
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
