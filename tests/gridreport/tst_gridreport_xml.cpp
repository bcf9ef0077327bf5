#include "GridReportSamples.h"

#include <ombGridReport/ombGridErrors.h>
#include <ombGridReport/ombGridReport.h>
#include <ombGridReport/ombGridReportFile.h>

#include <ombRuntime/OmbError.h>

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <functional>

using namespace GridReportSamples;

namespace {

long errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const OmbError &e) {
        return e.number();
    }
    return 0;
}

QString dataFile(const char *name)
{
    return QStringLiteral(OMB_GRIDREPORT_TEST_DATA "/") + QString::fromLatin1(name);
}

QString readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// A report element with every setting, to be changed by each case.
const char *const kMinimalElement
    = "<GridQuery StmtDesc=\"Mini\"><StmtClass>C</StmtClass><StmtSubClass>S</StmtSubClass>"
      "<FirstColFixed>True</FirstColFixed><SQLStatement>select 1</SQLStatement><HdrLines>1</HdrLines>"
      "<SubtotalPos>0</SubtotalPos><GridLinesFixed>1</GridLinesFixed><DtlBackColor>1</DtlBackColor>"
      "<DtlForeColor>2</DtlForeColor><DtlBackColorAlt>3</DtlBackColorAlt><HdrBackColor>4</HdrBackColor>"
      "<HdrForeColor>5</HdrForeColor><TotalBackColor>6</TotalBackColor><TotalForeColor>7</TotalForeColor>"
      "<UseOutlines>False</UseOutlines><GridLinesDetail>0</GridLinesDetail><FontName>Arial</FontName>"
      "<FontSize>10</FontSize><FontBold>False</FontBold><FontItalic>False</FontItalic>%1</GridQuery>";

QString element(const QString &children = QString())
{
    return QString::fromLatin1(kMinimalElement).arg(children);
}

} // namespace

class ombGridReportXmlTest : public ::testing::TestWithParam<Sample>
{
};

TEST_P(ombGridReportXmlTest, ReportsComeBackWhole)
{
    const auto original = GetParam().make();
    const QString xml = original->XML();

    ombGridReport loaded;
    ASSERT_TRUE(loaded.setXML(xml));
    EXPECT_EQ(describe(loaded), describe(*original));
    ASSERT_NE(loaded.Prompts(), nullptr);
    for (const ombGridParamPtr &p : *loaded.Prompts())
        EXPECT_EQ(p->ParmValue().typeId(), QMetaType::QString) << p->ParamName().toStdString();
    // Writing what was read gives the same text.
    EXPECT_EQ(loaded.XML(), xml);

    // The same through a file on disk.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("reports.xml"));
    ombGridReportFile file;
    file.writeReport(*original);
    ASSERT_TRUE(file.save(path)) << file.errorString().toStdString();
    ombGridReportFile reread;
    ASSERT_EQ(reread.load(path), ombGridReportFile::Ok);
    const auto fromFile = reread.readReport(original->StmtDesc());
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(describe(*fromFile), describe(*original));
}

INSTANTIATE_TEST_SUITE_P(Samples, ombGridReportXmlTest, ::testing::ValuesIn(all()),
    [](const ::testing::TestParamInfo<Sample> &param) { return std::string(param.param.name); });

// The golden files fix the file format byte for byte; rewrite one only when the
// format is meant to change.
TEST(ombGridReportFileTest, GoldenFiles)
{
    using Make = std::unique_ptr<ombGridReport> (*)();
    const std::pair<const char *, Make> goldens[]
        = { { "golden_customers.xml", &customers }, { "golden_markup.xml", &markup } };
    for (const auto &[name, make] : goldens) {
        const auto report = make();
        ombGridReportFile file;
        file.writeReport(*report);
        const QString golden = readAll(dataFile(name));
        ASSERT_FALSE(golden.isEmpty()) << name;
        EXPECT_EQ(file.text(), golden) << name << "\n" << file.text().toStdString();

        ombGridReportFile reread;
        ASSERT_EQ(reread.load(dataFile(name)), ombGridReportFile::Ok);
        const auto loaded = reread.readReport(report->StmtDesc());
        ASSERT_NE(loaded, nullptr) << name;
        EXPECT_EQ(describe(*loaded), describe(*report)) << name;
    }
}

TEST(ombGridReportFileTest, GoldenCustomersKeepsMergeModeAndGridOrder)
{
    ombGridReportFile file;
    ASSERT_EQ(file.load(dataFile("golden_customers.xml")), ombGridReportFile::Ok);
    ombGridReport r;
    r.setMergeType(5);
    r.LoadNode(file.findReport(QStringLiteral("Customers by region")));
    EXPECT_EQ(r.MergeType(), 2);
    QStringList order;
    for (const ombGridFieldPtr &f : *r.FieldsByGridOffset())
        order << f->FieldName();
    EXPECT_EQ(order, QStringList({ "R#", "REGION", "CUSTNO", "NAME", "BALANCE", "CREATED" }));
    EXPECT_FLOAT_EQ(r.FontSize(), 8.25f);
}

TEST(ombGridReportXmlTest, FontSizeIsWrittenTheSameUnderEveryLocaleAndReadInBothForms)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ombGridReport r;
    r.setFontSize(10.5f);
    const QString xml = r.XML();
    QLocale::setDefault(before);
    EXPECT_TRUE(xml.contains(QLatin1String("<FontSize>10.5</FontSize>"))) << xml.toStdString();

    for (const char *text : { "10.5", "10,5", " 10.5 ", "1.05e1" }) {
        ombGridReport loaded;
        QString e = element();
        e.replace(QLatin1String("<FontSize>10</FontSize>"),
            QStringLiteral("<FontSize>%1</FontSize>").arg(QLatin1String(text)));
        ASSERT_TRUE(loaded.setXML(e));
        EXPECT_FLOAT_EQ(loaded.FontSize(), 10.5f) << text;
    }
}

TEST(ombGridReportXmlTest, NewPartsWriteEveryChildInOrder)
{
    EXPECT_EQ(ombGridGroup().XML(),
        "<GridGroup><SortDir>0</SortDir><ForeColor>0</ForeColor><BackColor>0</BackColor><Bold>False</Bold>"
        "<Caption/><GroupField/><GroupNumber>0</GroupNumber></GridGroup>");
    EXPECT_EQ(ombGridSubtotal().XML(),
        "<GridSubtotal><SubtotalField/><TotalType>0</TotalType><TotalOnly>False</TotalOnly><FormatString/>"
        "<GrandTotal>False</GrandTotal></GridSubtotal>");
    EXPECT_EQ(ombGridField().XML(),
        "<GridField><FieldName/><DataType>0</DataType><MergeCol>False</MergeCol><Offset>0</Offset>"
        "<GridCol>0</GridCol><Header/><HeadAlign>0</HeadAlign><DetailAlign>0</DetailAlign>"
        "<GridWidth>0</GridWidth><Hidden>False</Hidden><FormatString/><FGDataType>0</FGDataType></GridField>");
    EXPECT_EQ(ombGridParam().XML(),
        "<ombPrompt><ParamName/><ParamDesc/><DataType>0</DataType><ParmValue/><ParmOffset>0</ParmOffset>"
        "<PromptType>0</PromptType><ParmLen>0</ParmLen><ParmPrec>0</ParmPrec><FormatString/><PromptList/>"
        "<PromptSQLStmt/><NumericScale>0</NumericScale></ombPrompt>");
    EXPECT_EQ(ombGridReport::NodeName(), "GridQuery");
    EXPECT_EQ(ombGridField::NodeName(), "GridField");
    EXPECT_EQ(ombGridGroup::NodeName(), "GridGroup");
    EXPECT_EQ(ombGridSubtotal::NodeName(), "GridSubtotal");
    EXPECT_EQ(ombGridParam::NodeName(), "ombPrompt");
}

TEST(ombGridReportXmlTest, LoadedColumnKeepsItsStoredValues)
{
    ombGridField f;
    ASSERT_TRUE(f.setXML(QStringLiteral(
        "<GridField><FieldName>X</FieldName><DataType>200</DataType><MergeCol>1</MergeCol><Offset>4</Offset>"
        "<GridCol>9</GridCol><Header>Total</Header><HeadAlign>4</HeadAlign><DetailAlign>6</DetailAlign>"
        "<GridWidth>0</GridWidth><Hidden>true</Hidden><FormatString/><FGDataType>5</FGDataType></GridField>")));
    EXPECT_EQ(f.FieldName(), "X");
    EXPECT_EQ(f.Header(), "Total");
    EXPECT_EQ(f.HeaderAlignment(), 4);
    EXPECT_EQ(f.DetailsAlignment(), 6);
    EXPECT_EQ(f.FGDataType(), 5);
    EXPECT_EQ(f.DisplayColumn(), 9);
    EXPECT_TRUE(f.MergeCol());
    EXPECT_TRUE(f.Hidden());
}

TEST(ombGridReportXmlTest, ExtraAndRepeatedAndReorderedItemsAreTolerated)
{
    ombGridReport r;
    ASSERT_TRUE(r.setXML(QStringLiteral(
        "<GridQuery Author=\"someone\" StmtDesc=\"Mixed\" Version=\"9\">"
        "<Unknown><FontSize>99</FontSize></Unknown>"
        "<FontItalic>TRUE</FontItalic><FontBold>-1</FontBold><FontSize>9</FontSize><FontName>Mono</FontName>"
        "<GridLinesDetail>2</GridLinesDetail><UseOutlines>0</UseOutlines><TotalForeColor>7</TotalForeColor>"
        "<TotalBackColor>6</TotalBackColor><HdrForeColor>5</HdrForeColor><HdrBackColor>4</HdrBackColor>"
        "<DtlBackColorAlt>3</DtlBackColorAlt><DtlForeColor>2</DtlForeColor><DtlBackColor>1</DtlBackColor>"
        "<GridLinesFixed>3</GridLinesFixed><SubtotalPos>1</SubtotalPos><HdrLines>2</HdrLines>"
        "<SQLStatement>select 1</SQLStatement><SQLStatement>select 2</SQLStatement>"
        "<FirstColFixed>false</FirstColFixed>"
        "<GridField extra=\"1\"><FieldName>A</FieldName><DataType>3</DataType><MergeCol>False</MergeCol>"
        "<Offset>0</Offset><GridCol>1</GridCol><HeadAlign>8</HeadAlign><DetailAlign>7</DetailAlign>"
        "<GridWidth>0</GridWidth><Hidden>False</Hidden><FGDataType>20</FGDataType><Note>x</Note></GridField>"
        "<Other/></GridQuery>")));
    EXPECT_EQ(r.StmtDesc(), "Mixed");
    EXPECT_TRUE(r.StmtClass().isEmpty()); // missing text reads as empty
    EXPECT_EQ(r.SQLStatement(), "select 1");
    EXPECT_FALSE(r.FirstColumnFixed());
    EXPECT_EQ(r.HeaderLines(), 2);
    EXPECT_EQ(r.SubtotalPosition(), 1);
    EXPECT_EQ(r.GridLinesFixedStyle(), 3);
    EXPECT_EQ(r.TotalRowForeGroundColor(), 7);
    EXPECT_FLOAT_EQ(r.FontSize(), 9.0f);
    EXPECT_TRUE(r.FontBold());
    EXPECT_TRUE(r.FontItalic());
    EXPECT_EQ(r.FontName(), "Mono");
    ASSERT_EQ(r.Fields()->Count(), 1);
    EXPECT_TRUE(r.Field(1)->Header().isEmpty());
    EXPECT_EQ(r.PromptCount(), 0);
    ASSERT_NE(r.Prompts(), nullptr);
}

TEST(ombGridReportXmlTest, MissingStmtDescReadsAsEmpty)
{
    QString e = element();
    e.replace(QLatin1String(" StmtDesc=\"Mini\""), QString());
    ombGridReport r;
    r.setStmtDesc(QStringLiteral("before"));
    ASSERT_TRUE(r.setXML(e));
    EXPECT_TRUE(r.StmtDesc().isEmpty());
    EXPECT_EQ(r.StmtClass(), "C");
}

struct BadCase
{
    const char *name;
    const char *from;
    const char *to;
    long error;
};

class ombGridReportBadElementTest : public ::testing::TestWithParam<BadCase>
{
};

// A value that does not convert fails the load and leaves the report as it was,
// also when the failure is deep inside a part.
TEST_P(ombGridReportBadElementTest, FailedLoadLeavesTheReportWhole)
{
    const BadCase c = GetParam();
    const QString field = QStringLiteral(
        "<GridField><FieldName>%1</FieldName><DataType>3</DataType><MergeCol>False</MergeCol><Offset>0</Offset>"
        "<GridCol>1</GridCol><Header>A</Header><HeadAlign>8</HeadAlign><DetailAlign>7</DetailAlign>"
        "<GridWidth>0</GridWidth><Hidden>False</Hidden><FormatString/><FGDataType>20</FGDataType></GridField>");
    QString e = element(QStringLiteral("<GridSubtotal><SubtotalField>FIRST</SubtotalField><TotalType>0</TotalType>"
                                       "<TotalOnly>False</TotalOnly><GrandTotal>True</GrandTotal></GridSubtotal>")
        + field.arg(QStringLiteral("FIRST")) + field.arg(QStringLiteral("A")));
    ASSERT_TRUE(e.contains(QLatin1String(c.from))) << c.name;
    e.replace(e.lastIndexOf(QLatin1String(c.from)), int(qstrlen(c.from)), QLatin1String(c.to));

    const auto report = customers();
    const QStringList before = describe(*report);
    const auto oldFields = report->Fields();
    EXPECT_EQ(errorOf([&] { report->setXML(e); }), c.error) << c.name;
    EXPECT_EQ(describe(*report), before) << c.name;
    EXPECT_EQ(report->Fields(), oldFields) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ombGridReportBadElementTest,
    ::testing::Values(BadCase { "missing FontSize", "<FontSize>10</FontSize>", "", ombGridErrors::TypeMismatch },
        BadCase { "empty HdrLines", "<HdrLines>1</HdrLines>", "<HdrLines/>", ombGridErrors::TypeMismatch },
        BadCase { "HdrLines too big", "<HdrLines>1</HdrLines>", "<HdrLines>40000</HdrLines>", ombGridErrors::Overflow },
        BadCase { "colour too big", "<DtlBackColor>1</DtlBackColor>", "<DtlBackColor>4294967296</DtlBackColor>",
            ombGridErrors::Overflow },
        BadCase { "Boolean word", "<UseOutlines>False</UseOutlines>", "<UseOutlines>Yes</UseOutlines>",
            ombGridErrors::TypeMismatch },
        BadCase {
            "last field's type", "<DataType>3</DataType>", "<DataType>three</DataType>", ombGridErrors::TypeMismatch },
        BadCase { "subtotal flag", "<TotalOnly>False</TotalOnly>", "", ombGridErrors::TypeMismatch },
        BadCase {
            "repeated field", "<FieldName>A</FieldName>", "<FieldName>first</FieldName>", ombGridErrors::DuplicateKey },
        BadCase { "MergeType present but bad", "<FontItalic>False</FontItalic>",
            "<FontItalic>False</FontItalic><MergeType>x</MergeType>", ombGridErrors::TypeMismatch }),
    [](const ::testing::TestParamInfo<BadCase> &param) {
        std::string n = param.param.name;
        for (char &ch : n)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST(ombGridReportXmlTest, TextThatIsNoElementChangesNothing)
{
    const auto report = customers();
    const QStringList before = describe(*report);
    EXPECT_FALSE(report->setXML(QStringLiteral("<GridQuery><unclosed></GridQuery>")));
    EXPECT_FALSE(report->setXML(QStringLiteral("not xml at all")));
    EXPECT_FALSE(report->setXML(QString()));
    EXPECT_EQ(describe(*report), before);
    report->LoadNode(pugi::xml_node());
    EXPECT_EQ(describe(*report), before);
}

TEST(ombGridReportXmlTest, LoadingReplacesEverythingButAnUnsavedMergeMode)
{
    const auto report = customers();
    report->setMergeType(6);
    ASSERT_TRUE(report->setXML(element()));
    EXPECT_EQ(report->StmtDesc(), "Mini");
    EXPECT_EQ(report->Fields()->Count(), 0);
    EXPECT_EQ(report->Groups()->Count(), 0);
    EXPECT_EQ(report->Subtotals()->Count(), 0);
    EXPECT_EQ(report->PromptCount(), 0);
    EXPECT_EQ(report->MergeType(), 6); // a file without the merge mode leaves it
    EXPECT_FLOAT_EQ(report->FontSize(), 10.0f);
}

TEST(ombGridReportXmlTest, GridOrderNeedsEveryPosition)
{
    const QString f = QStringLiteral(
        "<GridField><FieldName>%1</FieldName><DataType>3</DataType><MergeCol>False</MergeCol><Offset>0</Offset>"
        "<GridCol>1</GridCol><Header/><HeadAlign>8</HeadAlign><DetailAlign>7</DetailAlign><GridWidth>0</GridWidth>"
        "<Hidden>False</Hidden><FormatString/><FGDataType>20</FGDataType>%2</GridField>");
    const auto order = [](const ombGridReport &r) {
        QStringList o;
        for (const ombGridFieldPtr &x : *r.FieldsByGridOffset())
            o << x->FieldName();
        return o;
    };
    ombGridReport r;
    ASSERT_TRUE(r.setXML(element(
        f.arg("A", "<GridPos>2</GridPos>") + f.arg("B", "<GridPos>0</GridPos>") + f.arg("C", "<GridPos>1</GridPos>"))));
    EXPECT_EQ(order(r), QStringList({ "B", "C", "A" }));
    ASSERT_TRUE(
        r.setXML(element(f.arg("A", "<GridPos>2</GridPos>") + f.arg("B", "") + f.arg("C", "<GridPos>1</GridPos>"))));
    EXPECT_EQ(order(r), QStringList({ "A", "B", "C" }));
}

TEST(ombGridReportXmlTest, GetNodeTextNeverFails)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<r a=\"1\"><x>one<y>two</y></x><x>three</x><z/></r>"));
    const pugi::xml_node r = doc.document_element();
    EXPECT_EQ(ombGridReport::GetNodeText(r, QStringLiteral("x")), "onetwo");
    EXPECT_EQ(ombGridReport::GetNodeText(r, QStringLiteral("x[2]")), "three");
    EXPECT_EQ(ombGridReport::GetNodeText(r, QStringLiteral("@a")), "1");
    EXPECT_EQ(ombGridReport::GetNodeText(r, QStringLiteral("x/y")), "two");
    EXPECT_EQ(ombGridReport::GetNodeText(r, QStringLiteral("z")), "");
    EXPECT_EQ(ombGridReport::GetNodeText(r, QStringLiteral("missing")), "");
    EXPECT_EQ(ombGridReport::GetNodeText(r, QStringLiteral("@b")), "");
    EXPECT_EQ(ombGridReport::GetNodeText(r, QStringLiteral("x[[")), "");
    EXPECT_EQ(ombGridReport::GetNodeText(r, QStringLiteral("$undefined")), "");
    EXPECT_EQ(ombGridReport::GetNodeText(pugi::xml_node(), QStringLiteral("x")), "");
}

// Text deep inside nested elements is read without using the call stack per level.
TEST(ombGridReportXmlTest, DeeplyNestedValueTextIsRead)
{
    constexpr int depth = 200000;
    const QString deep = QStringLiteral("<b>").repeated(depth) + QStringLiteral("select <i>2</i>")
        + QStringLiteral("</b>").repeated(depth) + QStringLiteral(" from t");
    QString e = element();
    e.replace(QStringLiteral("select 1"), deep);
    ombGridReport r;
    ASSERT_TRUE(r.setXML(e));
    EXPECT_EQ(r.SQLStatement(), "select 2 from t");
    EXPECT_EQ(r.StmtDesc(), "Mini");

    pugi::xml_document doc;
    const QByteArray utf8 = e.toUtf8();
    ASSERT_TRUE(doc.load_buffer(utf8.constData(), size_t(utf8.size())));
    EXPECT_EQ(ombGridReport::GetNodeText(doc.document_element(), QStringLiteral("SQLStatement")), "select 2 from t");
    EXPECT_EQ(ombGridReport::GetNodeText(doc.document_element(), QStringLiteral("SQLStatement/b")), "select 2");
}

// --- the report file

TEST(ombGridReportFileTest, NewFileIsTheEmptyRootAlone)
{
    ombGridReportFile file;
    EXPECT_EQ(file.text(), "<Ombrix />\n");
    EXPECT_TRUE(file.reports().isEmpty());
    ombGridReportFile reread;
    EXPECT_EQ(reread.loadText(file.text()), ombGridReportFile::Ok);
    EXPECT_TRUE(reread.reports().isEmpty());
}

TEST(ombGridReportFileTest, FilesThatAreNotReportFilesAreTold)
{
    QTemporaryDir dir;
    const auto write = [&](const char *name, const QByteArray &bytes) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    ombGridReportFile file;
    EXPECT_EQ(file.load(write("text.xml", "just text, no markup")), ombGridReportFile::NotXml);
    EXPECT_EQ(file.load(write("broken.xml", "<Ombrix><GridQuery StmtDesc=\"a\"></Ombrix>")), ombGridReportFile::NotXml);
    EXPECT_FALSE(file.errorString().isEmpty());
    EXPECT_EQ(file.text(), "<Ombrix />\n"); // back to a new file, not half a document
    EXPECT_EQ(file.load(write("empty.xml", "")), ombGridReportFile::NotXml);
    EXPECT_EQ(file.load(dir.filePath(QStringLiteral("absent.xml"))), ombGridReportFile::Unreadable);
    EXPECT_EQ(file.load(write("other.xml", "<Workbench><GridQuery StmtDesc=\"a\"/></Workbench>")),
        ombGridReportFile::NotOmbrix);
    // The list reads any root's reports; the caller decides whether to.
    ASSERT_EQ(file.reports().size(), 1);
    EXPECT_EQ(file.load(write("case.xml", "<ombrix/>")), ombGridReportFile::NotOmbrix);
    EXPECT_EQ(file.load(write("decl.xml", "<?xml version=\"1.0\"?>\n<!-- saved by hand -->\n<Ombrix/>")),
        ombGridReportFile::Ok);
    EXPECT_EQ(file.load(write("bom.xml", "\xEF\xBB\xBF<Ombrix/>")), ombGridReportFile::Ok);
}

TEST(ombGridReportFileTest, DescriptionsWithQuotesFindOnlyTheirOwnReport)
{
    ombGridReportFile file;
    const QStringList descs = { QStringLiteral("plain"), QStringLiteral("O'Brien's"), QStringLiteral("say \"hi\""),
        QStringLiteral("both ' and \""), QStringLiteral("x\"] | //GridQuery[@StmtDesc=\"plain"),
        QStringLiteral("x') or ('1'='1"), QStringLiteral("two\r\nlines\tand a tab") };
    for (const QString &d : descs) {
        ombGridReport r;
        r.setStmtDesc(d);
        r.setStmtClass(QStringLiteral("class of ") + d);
        file.writeReport(r);
    }
    const QString text = file.text();
    ombGridReportFile reread;
    ASSERT_EQ(reread.loadText(text), ombGridReportFile::Ok);
    ASSERT_EQ(reread.reports().size(), descs.size());
    for (const QString &d : descs) {
        const QList<pugi::xml_node> found = reread.findReports(d);
        ASSERT_EQ(found.size(), 1) << d.toStdString();
        EXPECT_EQ(ombGridReport::GetNodeText(found.first(), QStringLiteral("StmtClass")), "class of " + d);
        const auto r = reread.readReport(d);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->StmtDesc(), d);
    }
    EXPECT_FALSE(reread.contains(QStringLiteral("PLAIN"))); // letter case counts
    EXPECT_EQ(reread.readReport(QStringLiteral("nothing")), nullptr);
}

TEST(ombGridReportFileTest, WritingReplacesTheFirstReportOfTheDescriptionAndReadingLetsTheLastCount)
{
    const QString e1
        = element().replace(QLatin1String("<StmtClass>C</StmtClass>"), QLatin1String("<StmtClass>one</StmtClass>"));
    const QString e2
        = element().replace(QLatin1String("<StmtClass>C</StmtClass>"), QLatin1String("<StmtClass>two</StmtClass>"));
    const QString other = element().replace(QLatin1String("\"Mini\""), QLatin1String("\"Other\""));
    ombGridReportFile file;
    ASSERT_EQ(file.loadText(QStringLiteral("<Ombrix>") + e1 + other + e2 + QStringLiteral("</Ombrix>")),
        ombGridReportFile::Ok);
    ASSERT_EQ(file.reports().size(), 3);
    EXPECT_EQ(file.readReport(QStringLiteral("Mini"))->StmtClass(), "two");

    ombGridReport r;
    r.setStmtDesc(QStringLiteral("Mini"));
    r.setStmtClass(QStringLiteral("three"));
    file.writeReport(r);
    QStringList classes;
    for (const auto &entry : file.reports())
        classes << entry.StmtDesc + "/" + entry.StmtClass;
    EXPECT_EQ(classes, QStringList({ "Other/C", "Mini/two", "Mini/three" }));
    EXPECT_TRUE(file.removeReport(QStringLiteral("Mini")));
    EXPECT_TRUE(file.removeReport(QStringLiteral("Mini")));
    EXPECT_FALSE(file.removeReport(QStringLiteral("Mini")));
    EXPECT_EQ(file.reports().size(), 1);
    // Writing without replacing keeps an existing report of the same description.
    file.writeReport(r, false);
    file.writeReport(r, false);
    EXPECT_EQ(file.findReports(QStringLiteral("Mini")).size(), 2);
}

TEST(ombGridReportFileTest, IndentedFilesReadLikeCompactOnes)
{
    // A hand-indented file: the indentation is no value, the caption of blanks is.
    const QString text = QStringLiteral(
        "<Ombrix>\n  <GridQuery StmtDesc=\"Indented\">\n    <StmtClass>  Sales  </StmtClass>\n"
        "    <FirstColFixed>True</FirstColFixed>\n    <HdrLines> 2 </HdrLines>\n    <SubtotalPos>0</SubtotalPos>\n"
        "    <GridLinesFixed>1</GridLinesFixed>\n    <DtlBackColor>1</DtlBackColor>\n    "
        "<DtlForeColor>2</DtlForeColor>\n"
        "    <DtlBackColorAlt>3</DtlBackColorAlt>\n    <HdrBackColor>4</HdrBackColor>\n"
        "    <HdrForeColor>5</HdrForeColor>\n    <TotalBackColor>6</TotalBackColor>\n"
        "    <TotalForeColor>7</TotalForeColor>\n    <UseOutlines>False</UseOutlines>\n"
        "    <GridLinesDetail>0</GridLinesDetail>\n    <FontSize>10</FontSize>\n    <FontBold>False</FontBold>\n"
        "    <FontItalic>False</FontItalic>\n    <GridGroup>\n      <SortDir>1</SortDir>\n      "
        "<ForeColor>0</ForeColor>\n"
        "      <BackColor>0</BackColor>\n      <Bold>False</Bold>\n      <Caption>   </Caption>\n"
        "      <GroupField>G</GroupField>\n      <GroupNumber>0</GroupNumber>\n    </GridGroup>\n"
        "  </GridQuery>\n</Ombrix>\n");
    ombGridReportFile file;
    ASSERT_EQ(file.loadText(text), ombGridReportFile::Ok);
    const auto r = file.readReport(QStringLiteral("Indented"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->StmtClass(), "  Sales  ");
    EXPECT_EQ(r->HeaderLines(), 2);
    EXPECT_TRUE(r->StmtSubClass().isEmpty());
    ASSERT_EQ(r->Groups()->Count(), 1);
    EXPECT_EQ(r->Group(1)->Caption(), "   ");
    EXPECT_EQ(r->Group(1)->SortDirection(), 1);
}

TEST(ombGridReportFileTest, SavingAnUnwritablePathFailsWithAReason)
{
    ombGridReportFile file;
    EXPECT_FALSE(file.save(QStringLiteral("/nonexistent-dir/x/reports.xml")));
    EXPECT_FALSE(file.errorString().isEmpty());
}
