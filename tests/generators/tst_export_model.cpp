/*
 * Checks the export wizard's model code without a database server. It covers how
 * ExportTableStructure turns ADO field types, sizes, precisions and attributes into target column
 * lines, and the wizard's fifteen export entries with their families and file filters. It also
 * covers ombExportWiz's connection texts, file filters and the making of files or folders for each
 * export type. The recordset is built in memory from appended fields; the creation tests work in
 * temporary folders and look at what is left on disk.
 */
#include "ExportTableStructure.h"
#include "ExportTypeList.h"
#include "ombExportWiz.h"
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoRecordset.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One field to append and the line it must produce: type, size, precision, scale and attributes go
// in; typeDesc, length, prec (compared with the line's scale) and nulls are the expected texts.
struct FieldCase
{
    int type;
    long size;
    int precision;
    int scale;
    long attributes;
    const char *typeDesc;
    const char *length;
    const char *prec;
    const char *nulls;
};

} // namespace

TEST(ExportTableStructureTest, TypesLengthsAndNullsOfEveryField)
{
    // Fields with both of these attributes give nulls "Y"; the cases with adFldFixed,
    // adFldUpdatable or no attributes give "N".
    const long nullable = adFldIsNullable | adFldMayBeNull;
    // Text and binary types switch at 255: adVarChar of size 10 gives VarChar(10) but size 256
    // gives LongText, and adBinary 255 gives VarBinary(255) while 256 gives LongBinary. In these
    // cases the length is the precision where it is below 255 (adSmallInt: 5) and the size
    // otherwise (adDate: 8), and a scale of 255 shows as "0". adChapter and adVariant get no type
    // text.
    const FieldCase cases[] = {
        { adSmallInt, 2, 5, 255, nullable, "Short", "5", "0", "Y" },
        { adInteger, 4, 10, 255, adFldFixed, "Long", "10", "0", "N" },
        { adSingle, 4, 7, 255, nullable, "Single", "7", "0", "Y" },
        { adDouble, 8, 15, 255, nullable, "Double", "15", "0", "Y" },
        { adChar, 255, 255, 255, nullable, "VarChar(255)", "255", "0", "Y" },
        { adVarChar, 256, 255, 255, nullable, "LongText", "256", "0", "Y" },
        { adVarChar, 10, 255, 255, adFldUpdatable, "VarChar(10)", "10", "0", "N" },
        { adBinary, 255, 255, 255, nullable, "VarBinary(255)", "255", "0", "Y" },
        { adBinary, 256, 255, 255, nullable, "LongBinary", "256", "0", "Y" },
        { adNumeric, 19, 10, 2, nullable, "Decimal(10,2)", "10", "2", "Y" },
        { adDBDate, 6, 10, 255, nullable, "DateTime", "10", "0", "Y" },
        { adDBTime, 6, 8, 255, nullable, "DateTime", "8", "0", "Y" },
        { adDBTimeStamp, 16, 19, 0, nullable, "DateTime", "19", "0", "Y" },
        // Types the design left without a target type.
        { adVarWChar, 40, 255, 255, nullable, "VarChar(40)", "40", "0", "Y" },
        { adWChar, 300, 255, 255, nullable, "LongText", "300", "0", "Y" },
        { adLongVarWChar, 0x7fffffff, 255, 255, nullable, "LongText", "2147483647", "0", "Y" },
        { adLongVarChar, 0x7fffffff, 255, 255, nullable, "LongText", "2147483647", "0", "Y" },
        { adBigInt, 8, 19, 255, nullable, "Decimal(19,0)", "19", "0", "Y" },
        { adDecimal, 19, 12, 4, nullable, "Decimal(12,4)", "12", "4", "Y" },
        { adDate, 8, 255, 255, nullable, "DateTime", "8", "0", "Y" },
        { adBoolean, 2, 255, 255, nullable, "Bit", "2", "0", "Y" },
        { adCurrency, 8, 19, 4, nullable, "Currency", "19", "4", "Y" },
        { adVarBinary, 16, 255, 255, nullable, "VarBinary(16)", "16", "0", "Y" },
        { adLongVarBinary, 0x7fffffff, 255, 255, nullable, "LongBinary", "2147483647", "0", "Y" },
        { adChapter, 4, 255, 255, nullable, "", "4", "0", "Y" },
        { adVariant, 16, 255, 255, 0, "", "16", "0", "N" },
    };
    AdoRecordset rs;
    int i = 0;
    for (const FieldCase &c : cases) {
        // Fields are named F0, F1 and so on in order; precision and scale are set on the field
        // just appended, the last one in the collection.
        rs.Fields().Append(QStringLiteral("F%1").arg(i++), c.type, c.size, c.attributes);
        AdoField &f = rs.Fields().Item(rs.Fields().Count() - 1);
        f.setPrecision(c.precision);
        f.setNumericScale(c.scale);
    }
    const QList<ExportTableStructure::Line> lines = ExportTableStructure::linesFor(rs.Fields());
    // One line per field, in field order, so lines[k] pairs with cases[k].
    ASSERT_EQ(lines.size(), int(std::size(cases)));
    for (int k = 0; k < lines.size(); ++k) {
        const FieldCase &c = cases[k];
        const ExportTableStructure::Line &l = lines[k];
        SCOPED_TRACE(c.type);
        EXPECT_EQ(l.sourceName, QStringLiteral("F%1").arg(k));
        EXPECT_EQ(l.adoType, QString::number(c.type));
        EXPECT_EQ(l.typeDesc, QString::fromLatin1(c.typeDesc));
        EXPECT_EQ(l.length, QString::fromLatin1(c.length));
        EXPECT_EQ(l.scale, QString::fromLatin1(c.prec));
        EXPECT_EQ(l.nulls, QString::fromLatin1(c.nulls));
        // A line's target name starts out equal to its source name.
        EXPECT_EQ(l.targetName, l.sourceName);
    }
}

TEST(ExportTypeListTest, FifteenEntriesInTheirFamilies)
{
    // Entries run in family order: Access, three dBase, three Paradox, four Excel, two Lotus, then
    // Html and Text; some entries end with ";".
    const QStringList entries = ExportTypeList::wizardEntries();
    ASSERT_EQ(entries.size(), 15);
    EXPECT_EQ(entries.first(), QStringLiteral("Access"));
    EXPECT_EQ(entries[3], QStringLiteral("dBASE 5.0;"));
    EXPECT_EQ(entries[10], QStringLiteral("Excel 8.0;"));
    EXPECT_EQ(entries.last(), QStringLiteral("Text;"));
    using F = ExportTypeList::Family;
    const F families[15] = { F::Access, F::DBase, F::DBase, F::DBase, F::Paradox, F::Paradox, F::Paradox, F::Excel,
        F::Excel, F::Excel, F::Excel, F::Lotus, F::Lotus, F::Html, F::Text };
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(int(ExportTypeList::wizardFamily(i)), int(families[i])) << i;
    // fileFilter joins a description and its patterns with "|", several patterns separated by ";".
    EXPECT_EQ(ExportTypeList::fileFilter(F::Html), QStringLiteral("HTML Files|*.htm;*.html"));
    EXPECT_EQ(ExportTypeList::fileFilter(F::DBase), QStringLiteral("dBase Files|*.dbf"));
}

TEST(ombExportWizTest, ConnectionTextsOfTheSettings)
{
    // A new wizard has ExportType 20, which yields no connection text whatever the database name.
    ombExportWiz w;
    EXPECT_EQ(w.ExportType(), 20);
    EXPECT_EQ(w.ProviderString(), QString());
    EXPECT_EQ(w.ProviderStringDB(QStringLiteral("x")), QString());

    // Type 0 points Data Source at the catalogue joined with the file name; ProviderStringDB puts
    // the given name in its place, and with an empty catalogue uses that name as given,
    // "/x/Other.mdb" here.
    w.setExportType(0);
    w.setExportCatalogue(QStringLiteral("/data"));
    w.setExportFileName(QStringLiteral("Out.mdb"));
    EXPECT_EQ(w.ProviderString(), QStringLiteral("provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data/Out.mdb"));
    EXPECT_EQ(w.ProviderStringDB(QStringLiteral("Other.mdb")),
        QStringLiteral("provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data/Other.mdb"));
    w.setExportCatalogue(QString());
    EXPECT_EQ(w.ProviderStringDB(QStringLiteral("/x/Other.mdb")),
        QStringLiteral("provider=Microsoft.Jet.OLEDB.4.0;Data Source=/x/Other.mdb"));

    // Type 7 is a folder format: Data Source is the catalogue, or the folder passed to
    // ProviderStringDB, and an Extended Properties setting follows.
    w.setExportType(7);
    w.setExportCatalogue(QStringLiteral("/data"));
    EXPECT_EQ(w.ProviderString(),
        QStringLiteral("provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data;Extended Properties=dBASE IV;;"));
    EXPECT_EQ(w.ProviderStringDB(QStringLiteral("/db")),
        QStringLiteral("provider=Microsoft.Jet.OLEDB.4.0;Data Source=/db;Extended Properties=dBASE IV;;"));
    // A path that could add settings of its own is quoted.
    w.setExportCatalogue(QStringLiteral("/data;Extended Properties=Text"));
    EXPECT_EQ(w.ProviderString(),
        QStringLiteral("provider=Microsoft.Jet.OLEDB.4.0;Data Source={/data;Extended Properties=Text};Extended "
                       "Properties=dBASE IV;;"));
}

TEST(ombExportWizTest, FileFilters)
{
    // GetFileFilter works by export type index: the indexes shown from 0 to 19 give filters, while
    // 20, the default, and -1 give empty text.
    ombExportWiz w;
    EXPECT_EQ(w.GetFileFilter(0), QStringLiteral("SQLite Databases|*.db;*.sqlite;*.sqlite3"));
    EXPECT_EQ(w.GetFileFilter(5), QStringLiteral("FoxPro Files|*.dbf"));
    EXPECT_EQ(w.GetFileFilter(7), QStringLiteral("dBase Files|*.dbf"));
    EXPECT_EQ(w.GetFileFilter(10), QStringLiteral("Paradox Databases|*.db"));
    EXPECT_EQ(w.GetFileFilter(14), QStringLiteral("Excel Spreadsheets|*.xlsx"));
    EXPECT_EQ(w.GetFileFilter(17), QStringLiteral("Lotus Worksheets|*.wk1;*.wk3"));
    EXPECT_EQ(w.GetFileFilter(19), QStringLiteral("Text Files|*.txt;*.csv"));
    EXPECT_EQ(w.GetFileFilter(20), QString());
    EXPECT_EQ(w.GetFileFilter(-1), QString());
}

TEST(ombExportWizTest, MakesOpensAndLooksIntoTargets)
{
    QTemporaryDir dir;
    ombExportWiz w;
    // With the default type 20, CreateDatabase reports success for any name, and
    // MakeSourceFromRecordset refuses a recordset with no fields.
    EXPECT_TRUE(w.CreateDatabase(QStringLiteral("anything")));
    EXPECT_FALSE(w.MakeSourceFromRecordset(AdoRecordset().Fields()));

    w.setExportType(0);
    w.setExportCatalogue(dir.path());
    w.setExportFileName(QStringLiteral("new.db"));
    // For type 0, neither the file nor a table exists before creation; afterwards the file is in
    // the catalogue, a second creation is refused, and DatabaseExists answers true even when given
    // a user and password.
    EXPECT_FALSE(w.DatabaseExists(QStringLiteral("new.db"), QString(), QString()));
    EXPECT_FALSE(w.TableExists(QStringLiteral("T")));
    EXPECT_TRUE(w.CreateDatabase(QStringLiteral("new.db")));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("new.db"))));
    EXPECT_FALSE(w.CreateDatabase(QStringLiteral("new.db"))) << "an existing file is never replaced";
    EXPECT_TRUE(w.DatabaseExists(QStringLiteral("new.db"), QStringLiteral("user"), QStringLiteral("pw")));
    EXPECT_FALSE(w.TableExists(QStringLiteral("T")));
    {
        QString error;
        auto t = IsamTarget::open(IsamTarget::Format::Access, dir.filePath(QStringLiteral("new.db")), {}, &error);
        ASSERT_TRUE(t);
        ASSERT_TRUE(t->createTable(QStringLiteral("T"), { { QStringLiteral("A"), QStringLiteral("Long") } }));
        ASSERT_TRUE(t->finish());
    }
    EXPECT_TRUE(w.TableExists(QStringLiteral("T")));

    // Type 19 treats the catalogue as a folder database: CreateDatabase makes the folder, and a
    // table exists as soon as T.txt is in it, even an empty one.
    w.setExportType(19);
    const QString folder = dir.filePath(QStringLiteral("texts"));
    w.setExportCatalogue(folder);
    EXPECT_FALSE(w.DatabaseExists(folder, QString(), QString()));
    EXPECT_TRUE(w.CreateDatabase(folder));
    EXPECT_TRUE(w.DatabaseExists(folder, QString(), QString()));
    EXPECT_FALSE(w.TableExists(QStringLiteral("T")));
    QFile f(QDir(folder).filePath(QStringLiteral("T.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(w.TableExists(QStringLiteral("T")));

    // Paradox tables are files in a folder, as text tables are.
    w.setExportType(10);
    // Type 10 sees the same folder as an existing database, but T.txt is not one of its tables;
    // only T.db counts.
    EXPECT_TRUE(w.DatabaseExists(folder, QString(), QString()));
    EXPECT_FALSE(w.TableExists(QStringLiteral("T")));
    QFile px(QDir(folder).filePath(QStringLiteral("T.db")));
    ASSERT_TRUE(px.open(QIODevice::WriteOnly));
    px.close();
    EXPECT_TRUE(w.TableExists(QStringLiteral("T")));
}

// CreateDatabase makes what a name the user gave names, and nothing when the
// system could not be handed that name as it stands: an unpaired surrogate
// would reach the kernel as U+FFFD, a NUL would cut the name short, so either
// would make another file or folder than the one named. Every export type.
TEST(ombExportWizTest, CreateDatabaseMakesOnlyANameTheSystemCanHold)
{
    const struct
    {
        const char *label;
        QString name;
        // The refusal's words; nullptr: made.
        const char *refusal;
    } names[] = {
        { "a plain name", QStringLiteral("made"), nullptr },
        { "an unpaired high surrogate", QStringLiteral("caf") + QChar(0xD800) + QStringLiteral("e"), "cannot hold" },
        { "an unpaired low surrogate", QStringLiteral("x") + QChar(0xDC01), "cannot hold" },
        { "a NUL", QStringLiteral("made") + QChar(0) + QStringLiteral("x"), "NUL" },
        { "an empty name", QString(), "" },
    };
    // Every type from 0 up to but not including NoType is tried with every name, each time in a
    // fresh folder and wizard so nothing carries over.
    for (int type = 0; type < ombExportWiz::NoType; ++type) {
        for (const auto &n : names) {
            SCOPED_TRACE(std::to_string(type) + ", " + n.label);
            QTemporaryDir dir;
            ombExportWiz w;
            w.setExportType(type);
            w.setExportCatalogue(dir.path());
            // Access: the file in the catalogue; the other types: the folder db.
            const QString db = type == 0 || n.name.isEmpty() ? n.name : dir.filePath(n.name);
            QString error;
            const bool made = w.CreateDatabase(db, &error);
            // Lists everything left in the folder, hidden entries included, so a refused name must
            // leave nothing at all, not even a file under an altered name.
            const QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            if (!n.refusal) {
                EXPECT_TRUE(made) << error.toStdString();
                EXPECT_EQ(left, QStringList { n.name });
                // Type 0 makes a file, every other type a folder.
                EXPECT_EQ(QFileInfo(dir.filePath(n.name)).isDir(), type != 0);
                continue;
            }
            EXPECT_FALSE(made);
            EXPECT_TRUE(error.contains(QLatin1String(n.refusal))) << error.toStdString();
            // contains("") holds for any text, so for the empty name this line is what requires
            // some error message.
            EXPECT_FALSE(error.isEmpty());
            EXPECT_EQ(left, QStringList()) << left.join(u'|').toStdString();
        }
    }
}
