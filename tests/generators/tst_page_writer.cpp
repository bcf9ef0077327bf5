/*
 * Checks the page text made by AspPageWriter and its text helpers without any window. Three
 * settings cases built from base() and field() are written and compared with golden files, and
 * setting the write-golden environment variable rewrites each file from the current output before
 * the comparison. Further tests check that the connection password is replaced by an application
 * variable, which type codes get a format function, how field names become unique identifiers, how
 * parameter defaults are written, and that no text closes a script block or turns into script.
 */
#include "AspPageWriter.h"
#include "PageScriptText.h"
#include "aspFields.h"
#include <ombRuntime/AdoTypes.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Only name, heading and type are set; every other option keeps the value aspFields starts with.
std::shared_ptr<aspFields> field(const QString &name, int adoType)
{
    auto f = std::make_shared<aspFields>();
    f->Name = name;
    f->Heading = name;
    f->FieldType = adoType;
    return f;
}

// Shared settings: a style sheet is named but UseStyleSheet stays as constructed, and there are no
// fields or parameters.
AspPageSettings base()
{
    AspPageSettings s;
    s.ConnectionText = QStringLiteral("DSN=Sales");
    s.PageTitle = QStringLiteral("My Title");
    s.StyleSheet = QStringLiteral("/MyCss.css");
    s.CommandText = QStringLiteral("select NAME, QTY from ORDERS");
    return s;
}

// The golden file's name under the golden directory and a function that builds its settings afresh
// on each run.
struct GoldenCase
{
    const char *file;
    std::function<AspPageSettings()> settings;
};

const GoldenCase Cases[] = {
    // No parameters, no totals, no numeric field, style sheet unticked.
    { "plain_text_fields.asp",
        [] {
            AspPageSettings s = base();
            s.CommandText = QStringLiteral("select NAME, CITY from CUSTOMERS");
            s.PrintFields << field("NAME", adVarChar) << field("CITY", adChar);
            return s;
        } },
    // Parameters with and without defaults, a totalled grouped number, a number
    // with every option, the style sheet, three fields.
    { "parameters_totals_formats.asp",
        [] {
            AspPageSettings s = base();
            s.CommandText = QStringLiteral("select NAME, QTY, PRICE from ORDERS where QTY > ? and REGION = ?");
            s.UseStyleSheet = true;
            // A parameter is name, default text and type; Region has an empty default.
            s.Parameters << AspPageSettings::Parameter { "MinQty", "0", adInteger }
                         << AspPageSettings::Parameter { "Region", "", adVarChar };
            auto qty = field("QTY", adInteger);
            qty->TotalDef = 1;
            qty->Decimals = 2;
            qty->GroupDigits = 1;
            auto price = field("PRICE", adNumeric);
            price->Heading = QStringLiteral("Unit Price");
            price->Alignment = QStringLiteral("Right");
            price->Decimals = 3;
            price->LeadingZeros = 1;
            price->ParenNegatives = 1;
            price->ColorNegatives = 1;
            price->GroupDigits = 1;
            s.PrintFields << field("NAME", adVarChar) << qty << price;
            return s;
        } },
    // Text from users and the database that must not change the page: markup
    // in the heading and title, quotes and line breaks in literals, a password,
    // names that are no identifiers, a date default.
    { "quoted_and_encoded.asp",
        [] {
            AspPageSettings s = base();
            s.ConnectionText = QStringLiteral("DSN=DO400;UID=DOVAR;PWD=QELTO47");
            s.PageTitle = QStringLiteral("  Sales <script>alert(1)</script>  ");
            s.UseStyleSheet = true;
            s.StyleSheet = QStringLiteral("/a.css\" onload=\"x");
            s.CommandText
                = QStringLiteral("select \"Order No\", NOTE\r\nfrom ORDERS\nwhere NOTE <> 'say \"hi\"' and DAY = ?");
            // A quote inside the parameter name and a timestamp default.
            s.Parameters << AspPageSettings::Parameter { "day\"x", "12/12/2026 20:14:42", adDBTimeStamp };
            auto no = field("Order No", adInteger);
            no->TotalDef = 1;
            auto note = field("NOTE", adVarChar);
            note->Heading = QStringLiteral("<b>Note</b> & \"more\"");
            // Two field names that hold characters not allowed in identifiers.
            s.PrintFields << no << note << field("Order-No", adVarChar);
            return s;
        } },
};

QString goldenPath(const char *file)
{
    // OMB_PAGE_GOLDEN_DIR is a string macro joined with the file name.
    return QStringLiteral(OMB_PAGE_GOLDEN_DIR "/") + QString::fromLatin1(file);
}

} // namespace

class AspPageWriterTest : public ::testing::TestWithParam<GoldenCase>
{
};

TEST_P(AspPageWriterTest, PageMatchesGoldenFile)
{
    const GoldenCase &c = GetParam();
    const QString page = AspPageWriter::write(c.settings());
    QFile golden(goldenPath(c.file));
    // With the variable set the file is overwritten first, so the comparison below then only
    // checks that it reads back.
    if (qEnvironmentVariableIsSet("OMBRIX_WRITE_GOLDEN")) {
        ASSERT_TRUE(golden.open(QIODevice::WriteOnly));
        golden.write(page.toUtf8());
        golden.close();
    }
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << goldenPath(c.file).toStdString();
    EXPECT_EQ(page, QString::fromUtf8(golden.readAll()));
    // Every line ends with CR LF, except the last.
    EXPECT_FALSE(page.endsWith(QLatin1Char('\n')));
    // Any LF after a character other than CR matches [^\r]\n.
    EXPECT_FALSE(page.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
    EXPECT_TRUE(page.endsWith(QStringLiteral("</body>\r\n</html>")));
}

INSTANTIATE_TEST_SUITE_P(
    Golden, AspPageWriterTest, ::testing::ValuesIn(Cases), [](const ::testing::TestParamInfo<GoldenCase> &param) {
        // Test names are the file name up to its first dot, for example plain_text_fields.
        return QString::fromLatin1(param.param.file).section('.', 0, 0).toStdString();
    });

TEST(AspPageWriterPasswordTest, ThePageNeverHoldsThePassword)
{
    const struct
    {
        const char *connection;
        const char *expression;
    } cases[] = {
        { "DSN=DO400;UID=DOVAR;PWD=QELTO47", "\"DSN=DO400;UID=DOVAR;PWD=\" & Application(\"ConnectionPassword\")" },
        { "PWD=QELTO47;DSN=DO400", "\"PWD=\" & Application(\"ConnectionPassword\") & \";DSN=DO400\"" },
        { "DSN=x;password={QEL;TO}}47};UID=u",
            "\"DSN=x;password=\" & Application(\"ConnectionPassword\") & \";UID=u\"" },
        { "DSN=x;UID=u", "\"DSN=x;UID=u\"" },
        { "", "\"\"" },
    };
    for (const auto &c : cases) {
        const QString connection = QString::fromLatin1(c.connection);
        EXPECT_EQ(PageScriptText::connectionExpression(connection), QString::fromLatin1(c.expression)) << c.connection;
        AspPageSettings s = base();
        s.ConnectionText = connection;
        const QString page = AspPageWriter::write(s);
        // Checks the whole page, not only the connection expression.
        EXPECT_FALSE(page.contains(QStringLiteral("QELTO47"))) << c.connection;
        EXPECT_FALSE(page.contains(QStringLiteral("QEL;TO"))) << c.connection;
    }
}

TEST(AspPageWriterFormatTest, FormatFunctionFollowsTheFieldSettings)
{
    aspFields f;
    // Outer spaces are trimmed in the function name, so " AMOUNT " gives Format_AMOUNT; a null
    // becomes 0, then CDbl and FormatNumber with 2 decimals and grouping -1.
    f.Name = QStringLiteral(" AMOUNT ");
    f.FieldType = adDouble;
    f.Decimals = 2;
    f.GroupDigits = 1;
    EXPECT_EQ(f.FormatFunction(),
        "Function Format_AMOUNT(V)\r\n\tDim FV\r\n\tFV=V\r\n\tIF IsNull(FV) Then\r\n\t  FV = 0\r\n\tEnd If\r\n"
        "\tFV = CDbl(FV)\r\n\tFV = FormatNumber(FV,2,0,0,-1) \r\n\tFormat_AMOUNT = FV\r\nEnd Function\r\n\r\n");
    // A text type needs no function and gets empty text.
    f.FieldType = adVarChar;
    EXPECT_FALSE(f.FunctionRequired());
    EXPECT_EQ(f.FormatFunction(), QString());
    // Every numeric type code, and none besides.
    for (int type = 0; type < 256; ++type) {
        f.FieldType = type;
        const bool numeric
            = (type >= 2 && type <= 6) || type == 14 || (type >= 16 && type <= 21) || type == 131 || type == 139;
        EXPECT_EQ(f.FunctionRequired(), numeric) << type;
    }
}

TEST(AspPageWriterTextTest, IdentifiersAreUniqueAndValid)
{
    AspPageSettings s = base();
    s.PrintFields << field("Order No", adVarChar) << field("ORDER_NO", adVarChar) << field(" qty ", adInteger)
                  << field("order-no", adVarChar);
    // Spaces and hyphens become underscores and outer spaces drop; a name that matches an earlier
    // one ignoring case gets its 1-based position as suffix: ORDER_NO is second, _2, and order-no
    // fourth, _3.
    EXPECT_EQ(AspPageWriter::identifiers(s), QStringList({ "Order_No", "ORDER_NO_2", "qty", "order_no_3" }));
}

TEST(AspPageWriterTextTest, DefaultsStayExpressionsButDatesBecomeDateLiterals)
{
    const struct
    {
        const char *text;
        int type;
        const char *expected;
    } cases[] = {
        { "0", adInteger, "0" },
        { "Date()", adDBDate, "Date()" },
        { "12/12/2026", adDBDate, "#12/12/2026#" },
        { "20:14:42", adDBTime, "#20:14:42#" },
        { "12/12/2026 20:14:42", adDate, "#12/12/2026 20:14:42#" },
        { "#1/2/2026#", adDate, "#1/2/2026#" },
        { "12/12/2026", adVarChar, "12/12/2026" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(AspPageWriter::defaultExpression({ "x", c.text, c.type }), QString::fromLatin1(c.expected)) << c.text;
}

// Statement text, field names and request field names are written inside a
// script block: none of them may end it, and a field name becomes an
// identifier, never script.
TEST(AspPageWriterTextTest, NoTextEndsAScriptBlockOrBecomesScript)
{
    AspPageSettings s = base();
    // The statement holds %> inside a quoted SQL literal.
    s.CommandText = QStringLiteral("select NAME from ORDERS where NOTE LIKE '%>%' and CODE = ?");
    s.Parameters << AspPageSettings::Parameter { QStringLiteral("code%><script>x()</script><%"), QString(), adVarChar };
    s.PrintFields << field(QStringLiteral("x%><script>alert(1)</script><%"), adVarChar);
    s.PrintFields.back()->TotalDef = 1;
    s.PrintFields.back()->Decimals = 2;
    const QString page = AspPageWriter::write(s);
    // Read as the server reads it: a block ends at the first "%>". Every
    // script line must then hold whole strings, and the HTML no script.
    QString htmlParts;
    // Walks the page block by block: text before each <% is HTML, a block ends at the next %>, and
    // every line inside must hold an even number of quotes.
    qsizetype at = 0;
    while (at < page.size()) {
        const qsizetype open = page.indexOf(QStringLiteral("<%"), at);
        htmlParts += page.mid(at, open < 0 ? -1 : open - at);
        if (open < 0)
            break;
        const qsizetype close = page.indexOf(QStringLiteral("%>"), open + 2);
        ASSERT_GE(close, 0) << "a block that never ends";
        for (const QString &line : page.mid(open + 2, close - open - 2).split(QStringLiteral("\r\n")))
            EXPECT_EQ(line.count(u'"') % 2, 0) << "a string cut by the end of its block: " << line.toStdString();
        at = close + 2;
    }
    EXPECT_FALSE(htmlParts.contains(QStringLiteral("<script>"))) << htmlParts.toStdString();
    // vbString splits the literal between % and > so the text %> never appears whole.
    EXPECT_TRUE(page.contains(QStringLiteral("LIKE '%\" & \">%' and CODE")));
    EXPECT_TRUE(page.contains(QStringLiteral("PARM_1 = Request(\"code%\" & \"><script>x()</script><%\")")))
        << page.toStdString();
    // The identifier keeps only letters, digits and underscores, while rs.fields still gets the
    // original name as split literals.
    const QString id = AspPageWriter::identifiers(s).value(0);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9_]+$")).match(id).hasMatch()) << id.toStdString();
    EXPECT_TRUE(
        page.contains(QStringLiteral("V_%1 = rs.fields(\"x%\" & \"><script>alert(1)</script><%\").value").arg(id)))
        << page.toStdString();
}

TEST(AspPageWriterTextTest, VbStringsAndHtml)
{
    // A quote is doubled, and CR LF or a lone LF becomes vbCrLf between literal pieces.
    EXPECT_EQ(PageScriptText::vbString("100%>50%"), "\"100%\" & \">50%\"");
    EXPECT_EQ(PageScriptText::vbString("a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(PageScriptText::vbString("a\r\nb\nc"), "\"a\" & vbCrLf & \"b\" & vbCrLf & \"c\"");
    // html encodes <, >, & and both quote kinds as entities.
    EXPECT_EQ(PageScriptText::html("<a href='x'>\"&\"</a>"), "&lt;a href=&#39;x&#39;&gt;&quot;&amp;&quot;&lt;/a&gt;");
}
