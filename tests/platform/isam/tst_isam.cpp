/*
 * Tests the table writer and its type and value helpers. A parameterised test writes four demo
 * rows to each format through openCase. It expects the second row alone to be refused, then reads
 * the table back with readBack and compares the three kept rows with the case's expected texts,
 * where N marks a null. Table-driven tests check that IsamType::parse accepts only well-formed
 * type texts and that IsamValue::coerce refuses what a column cannot hold, with a reason, while
 * normalising the rest. Further tests cover binary data and decimals with and without a fixed
 * scale.
 */
#include "tst_isam_helpers.h"

TEST_P(IsamTargetTest, WritesEveryGoodRowAndRefusesTheBadOneAlone)
{
    const TargetCase &c = GetParam();
    auto target = openCase(c);
    // ASSERT rather than EXPECT, because every later line dereferences target and must not run
    // when openCase gave nothing.
    ASSERT_TRUE(target);
    ASSERT_TRUE(target->createTable(QStringLiteral("DEMO"), demoColumns())) << target->error().toStdString();
    const QList<QList<QVariant>> rows = demoRows();
    EXPECT_TRUE(target->appendRow(rows[0])) << target->rowError().toStdString();
    // The second demo row must be refused. rowError must begin with the column name and a colon,
    // so the refusal says which field failed.
    EXPECT_FALSE(target->appendRow(rows[1]));
    EXPECT_TRUE(target->rowError().startsWith(u"ID:")) << target->rowError().toStdString();
    // A refused row does not stop the target: the rows after it still append. So rowsAppended
    // below counts four offered minus one refused, that is 3.
    EXPECT_TRUE(target->appendRow(rows[2])) << target->rowError().toStdString();
    EXPECT_TRUE(target->appendRow(rows[3])) << target->rowError().toStdString();
    ASSERT_TRUE(target->finish()) << target->error().toStdString();
    EXPECT_EQ(target->rowsAppended(), 3);

    // readBack runs only after finish, so it sees the table as the target left it. It reads with
    // the case's own reader rather than through the writer.
    const IsamReadBack back = readBack(c, QStringLiteral("DEMO"));
    ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
    // The read-back header must be exactly these six names in this order, so a target that drops
    // or reorders a column fails here.
    EXPECT_EQ(back.columns, QStringList({ "ID", "NAME", "PRICE", "WHEN_AT", "OK", "NOTE" }));
    ASSERT_EQ(back.rows.size(), 3);
    // Each kept row is compared whole as text, so a difference in formatting (12.5 against 12.50,
    // 1 against T or True, 1 against 1.0) fails the row.
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(back.rows[r], c.expected[r]) << "row " << r;
}

// Each TargetCase gives a label, a format, the reader name readBack uses, the file it looks for
// and the three expected rows. Where one format has several levels, a trailing text tells those
// cases apart. The rows show how each target keeps nulls and empty text: HTML reads both as "",
// while SQLite, Lotus and text keep "" apart from N. The lambda names each instance after its
// label.
INSTANTIATE_TEST_SUITE_P(Formats, IsamTargetTest,
    ::testing::Values(TargetCase { "Sqlite", Format::Access, "sqlite", QStringLiteral("out.db"),
                          { { "1", "Ann", "12.5", "2024-03-01", "1", "first" },
                              { "2", "  O'Neil \"x\"", "-0.05", "2024-03-02 13:05:00", "0", N },
                              { "3", "Zo\u00eb <b>&", N, N, N, "" } } },
        // The long text is a memo; dBASE keeps no empty text apart from NULL.
        TargetCase { "Dbf", Format::DBase, "dbf", QStringLiteral("DEMO.dbf"),
            { { "1", "Ann", "12.50", "2024-03-01", "T", "first" },
                { "2", "  O'Neil \"x\"", "-0.05", "2024-03-02 13:05:00", "F", N },
                { "3", "Zo\u00eb <b>&", N, "", N, N } } },
        // Paradox keeps no empty text apart from NULL either; level 5 has
        // long integers, timestamps and logicals, 4 and 3 numbers, text and shorts.
        TargetCase { "Paradox5", Format::Paradox, "px", QStringLiteral("DEMO.db"),
            { { "1", "Ann", "12.5", "2024-03-01 00:00:00", "T", "first" },
                { "2", "  O'Neil \"x\"", "-0.05", "2024-03-02 13:05:00", "F", N },
                { "3", "Zo\u00eb <b>&", N, N, N, N } },
            "Paradox 5.x;" },
        TargetCase { "Paradox4", Format::Paradox, "px", QStringLiteral("DEMO.db"),
            { { "1.0", "Ann", "12.5", "2024-03-01", "1", "first" },
                { "2.0", "  O'Neil \"x\"", "-0.05", "2024-03-02 13:05:00", "0", N },
                { "3.0", "Zo\u00eb <b>&", N, N, N, N } },
            "Paradox 4.x;" },
        TargetCase { "Paradox3", Format::Paradox, "px", QStringLiteral("DEMO.db"),
            { { "1.0", "Ann", "12.5", "2024-03-01", "1", "first" },
                { "2.0", "  O'Neil \"x\"", "-0.05", "2024-03-02 13:05:00", "0", N },
                { "3.0", "Zo\u00eb <b>&", N, N, N, N } },
            "Paradox 3.x;" },
        // libxlsxwriter writes an empty text as an empty cell.
        TargetCase { "Xlsx", Format::Excel, "xlsx", QStringLiteral("out.xlsx"),
            { { "1", "Ann", "12.5", "2024-03-01", "True", "first" },
                { "2", "  O'Neil \"x\"", "-0.05", "2024-03-02 13:05:00", "False", N },
                { "3", "Zo\u00eb <b>&", N, N, N, N } } },
        TargetCase { "Wk1", Format::Lotus, "wk1", QStringLiteral("out.wk1"),
            { { "1", "Ann", "12.5", "2024-03-01", "True", "first" },
                { "2", "  O'Neil \"x\"", "-0.05", "2024-03-02 13:05:00", "False", N },
                { "3", "Zo\u00eb <b>&", N, N, N, "" } } },
        TargetCase { "Wk3", Format::Lotus, "wk3", QStringLiteral("out.wk3"),
            { { "1.0", "Ann", "12.5", "2024-03-01", "True", "first" },
                { "2.0", "  O'Neil \"x\"", "-0.05", "2024-03-02 13:05:00", "False", N },
                { "3.0", "Zo\u00eb <b>&", N, N, N, "" } },
            "Lotus WK3;" },
        TargetCase { "Html", Format::Html, "html", QStringLiteral("DEMO.htm"),
            { { "1", "Ann", "12.50", "2024-03-01", "True", "first" },
                { "2", "  O'Neil \"x\"", "-0.05", "2024-03-02 13:05:00", "False", "" },
                { "3", "Zo\u00eb <b>&", "", "", "", "" } } },
        TargetCase { "Text", Format::Text, "text", QStringLiteral("DEMO.txt"),
            { { "1", "Ann", "12.50", "2024-03-01", "True", "first" },
                { "2", "  O'Neil \"x\"", "-0.05", "2024-03-02 13:05:00", "False", N },
                { "3", "Zo\u00eb <b>&", N, N, N, "" } } }),
    [](const ::testing::TestParamInfo<TargetCase> &p) { return std::string(p.param.label); });

// Spaces around a type and the case of its name are tolerated. Anything else malformed, such as a
// size past 255, a scale above the precision, parentheses on a kind that takes none, a stray
// bracket or trailing text, gives Invalid with all numbers zero.
TEST(IsamTypeTest, ReadsTheWizardsTypeTexts)
{
    struct Case
    {
        const char *text;
        IsamType::Kind kind;
        // size is set only for the sized kinds (VarChar, VarBinary), and precision and scale only
        // for Decimal; every other kind leaves them at zero.
        int size, precision, scale;
    };
    using K = IsamType::Kind;
    const Case cases[] = {
        { "VarChar(10)", K::Text, 10, 0, 0 },
        { " varchar ( 255 ) ", K::Text, 255, 0, 0 },
        { "VarChar(256)", K::Invalid, 0, 0, 0 },
        { "LongText", K::LongText, 0, 0, 0 },
        { "Decimal(10,2)", K::Decimal, 0, 10, 2 },
        { "Decimal(19,0)", K::Decimal, 0, 19, 0 },
        { "Decimal(2,3)", K::Invalid, 0, 0, 0 },
        { "Short", K::Short, 0, 0, 0 },
        { "Long", K::Long, 0, 0, 0 },
        { "DateTime", K::DateTime, 0, 0, 0 },
        { "Bit", K::Bit, 0, 0, 0 },
        { "VarBinary(16)", K::Binary, 16, 0, 0 },
        { "LongBinary", K::LongBinary, 0, 0, 0 },
        { "", K::Invalid, 0, 0, 0 },
        { "Long)", K::Invalid, 0, 0, 0 },
        { "Text; DROP TABLE x", K::Invalid, 0, 0, 0 },
        { "Short(3)", K::Invalid, 0, 0, 0 },
    };
    for (const Case &c : cases) {
        const IsamType t = IsamType::parse(QString::fromUtf8(c.text));
        // The enum is cast to int so that a mismatch prints as a readable number.
        EXPECT_EQ(int(t.kind), int(c.kind)) << c.text;
        EXPECT_EQ(t.size, c.size) << c.text;
        EXPECT_EQ(t.precision, c.precision) << c.text;
        EXPECT_EQ(t.scale, c.scale) << c.text;
    }
}

// An invalid expected value means a refusal. Short holds -32768 to 32767, so 40000 and -32769 are
// refused. Long holds 32-bit values, so 2147483648 is refused and -2147483648 kept. "12.000"
// becomes 12 because its fraction is zero. A missing value becomes the database null unless the
// column is not-null, which refuses it.
TEST(IsamValueTest, RefusesWhatDoesNotFitAndNormalisesTheRest)
{
    struct Case
    {
        const char *type;
        bool notNull;
        QVariant value;
        QVariant expected; // invalid: refused
    };
    const Case cases[] = {
        { "Short", false, 40000, {} },
        { "Short", false, -32768, qlonglong(-32768) },
        { "Long", false, QStringLiteral("12.000"), qlonglong(12) },
        { "Long", false, QStringLiteral("twelve"), {} },
        { "VarChar(3)", false, QStringLiteral("abcd"), {} },
        { "VarChar(3)", false, QStringLiteral(" ab"), QStringLiteral(" ab") },
        { "VarChar(3)", true, omb::dbNull(), {} },
        { "VarChar(3)", false, omb::dbNull(), omb::dbNull() },
        { "DateTime", false, QStringLiteral("2024-03-01"), QDate(2024, 3, 1) },
        { "DateTime", false, QStringLiteral("2024-03-01 10:11:12"), QDateTime(QDate(2024, 3, 1), QTime(10, 11, 12)) },
        { "DateTime", false, QStringLiteral("yesterday"), {} },
        { "Bit", false, QStringLiteral("True"), true },
        { "Bit", false, 0, false },
        { "Bit", false, QStringLiteral("maybe"), {} },
        // Values already of the column's kind, as the export hands most of them on.
        { "Short", false, qlonglong(-32769), {} },
        { "Long", false, 7, qlonglong(7) },
        { "Long", false, qlonglong(2147483648LL), {} },
        { "Long", false, qlonglong(-2147483648LL), qlonglong(-2147483648LL) },
        { "Double", false, 2.5, 2.5 },
        { "Double", false, std::nan(""), {} },
        { "Double", false, HUGE_VAL, {} },
        { "Single", false, 1e300, {} },
        { "DateTime", false, QDate(2024, 3, 1), QDate(2024, 3, 1) },
        { "DateTime", false, QTime(13, 5), QTime(13, 5) },
        { "VarChar(3)", false, QStringLiteral("abc"), QStringLiteral("abc") },
        { "VarChar(3)", true, QString(), QString() },
        { "LongText", false, QString(5000, u'x'), QString(5000, u'x') },
        { "Long", true, QVariant(), {} },
        { "VarChar(3)", false, QVariant(), omb::dbNull() },
    };
    for (const Case &c : cases) {
        QString why;
        const QVariant got = IsamValue::coerce(IsamType::parse(QString::fromUtf8(c.type)), c.notNull, c.value, &why);
        // Validity is compared first. Only when both sides hold a value are null-ness, value and
        // type compared, and only a refusal is checked for a reason.
        EXPECT_EQ(got.isValid(), c.expected.isValid()) << c.type << " " << c.value.toString().toStdString();
        if (got.isValid() && c.expected.isValid()) {
            EXPECT_EQ(omb::isDbNull(got), omb::isDbNull(c.expected)) << c.type;
            EXPECT_EQ(got, c.expected) << c.type << " " << got.toString().toStdString();
            // The type id check makes the normalised kind part of the contract: "12.000" must come
            // back as a qlonglong, not as the text or an int of equal value.
            EXPECT_EQ(got.typeId(), c.expected.typeId()) << c.type << " " << got.toString().toStdString();
        } else if (!got.isValid()) {
            EXPECT_FALSE(why.isEmpty()) << c.type;
        }
    }
}

// Binary data is what the grid shows of it: its hexadecimal in a text column,
// and a refusal in any other that names it so, whatever its bytes would spell
// as characters.
TEST(IsamValueTest, BinaryDataIsItsHexadecimalAndNeverANumber)
{
    // Two bytes whose hexadecimal text is "00ff".
    const QByteArray blob("\x00\xff", 2);
    // The bytes of "12" read as the hexadecimal "3132". The refusals below name that text, so
    // bytes that happen to spell digits are still not taken as a number.
    const QByteArray digits("12");
    const struct
    {
        const char *type;
        QByteArray value;
        const char *expected; // the text, or the reason of the refusal
        bool written;
    } cases[] = {
        { "LongText", blob, "00ff", true },
        { "VarChar(4)", blob, "00ff", true },
        { "VarChar(3)", blob, "the text has 4 characters, more than 3", false },
        { "Double", blob, "'00ff' is not a number", false },
        { "Double", digits, "'3132' is not a number", false },
        { "Single", blob, "'00ff' is not a number", false },
        { "Long", digits, "'3132' is not a whole number", false },
        { "Decimal(10,2)", blob, "'00ff' is not a number", false },
        { "Currency", digits, "'3132' is not a number", false },
        { "DateTime", blob, "'00ff' is not a date or time", false },
        { "Bit", digits, "'3132' is not True or False", false },
    };
    // For a written case the cell's text is compared; for a refused one the reason is. VarChar(3)
    // refuses the blob because its hexadecimal has four characters.
    for (const auto &c : cases) {
        QString why;
        const QVariant got = IsamValue::coerce(IsamType::parse(QString::fromLatin1(c.type)), false, c.value, &why);
        EXPECT_EQ(got.isValid(), c.written) << c.type;
        EXPECT_EQ(c.written ? got.toString() : why, QString::fromLatin1(c.expected)) << c.type;
    }
    // Nor NaN or an infinity for the text target, which writes those.
    EXPECT_FALSE(IsamValue::nonFinite(QByteArray("nan")));
}

// Each case runs twice, fixed and free. Fixed pads to the scale ("12.5" becomes "12.50") and
// refuses text with more decimals than the scale ("123.456"). A double is rounded to the scale
// instead (3.14159 becomes "3.14"). Free keeps the digits but still refuses malformed text such as
// "1.2.3", "-", "." or exponents. Leading zeros go in both forms, and so does the sign of a zero.
TEST(IsamValueTest, DecimalsComeInOneFormWhateverTheirText)
{
    // A field with decimals of its own (a dBASE N field) takes a decimal with
    // the scale's decimals, or refuses it; any other field takes it as the grid
    // shows it, whatever the declared digits: PostgreSQL's NUMERIC without
    // digits is described as NUMERIC(28,6) and holds more.
    struct Case
    {
        const char *type;
        QVariant value;
        const char *fixed; // with decimals of its own; null: refused
        const char *free; // without; null: refused
    };
    // This value has 31 digits before the point, more than Decimal(28,6) allows, so only the free
    // form keeps it.
    const QString wide = QStringLiteral("1234567890123456789012345678901.5");
    const Case cases[] = {
        { "Decimal(5,2)", QStringLiteral("12.50"), "12.50", "12.50" },
        { "Decimal(5,2)", QStringLiteral("12.5"), "12.50", "12.5" },
        { "Decimal(5,2)", QStringLiteral(" +.5 "), "0.50", "0.5" },
        { "Decimal(5,2)", QStringLiteral("-.5"), "-0.50", "-0.5" },
        { "Decimal(5,2)", QStringLiteral("-0.00"), "0.00", "0.00" },
        { "Decimal(5,2)", QStringLiteral("-000.010"), "-0.01", "-0.010" },
        { "Decimal(5,2)", QStringLiteral("-012.400"), "-12.40", "-12.400" },
        { "Decimal(5,2)", QStringLiteral("999.99"), "999.99", "999.99" },
        { "Decimal(5,2)", QStringLiteral("123.456"), nullptr, "123.456" },
        { "Decimal(5,2)", QStringLiteral("1000"), nullptr, "1000" },
        { "Decimal(5,2)", QStringLiteral("1.2.3"), nullptr, nullptr },
        { "Decimal(5,2)", QStringLiteral("-"), nullptr, nullptr },
        { "Decimal(5,2)", QStringLiteral("."), nullptr, nullptr },
        { "Decimal(5,2)", QStringLiteral("1e3"), nullptr, nullptr },
        { "Decimal(5,2)", 3.14159, "3.14", "3.14159" },
        { "Decimal(5,0)", QStringLiteral("0012."), "12", "12" },
        { "Decimal(5,0)", QStringLiteral("12.0"), "12", "12.0" },
        { "Decimal(5,0)", QStringLiteral("12.5"), nullptr, "12.5" },
        { "Decimal(5,0)", QStringLiteral("0"), "0", "0" },
        { "Decimal(19,0)", qlonglong(9223372036854775807LL), "9223372036854775807", "9223372036854775807" },
        // What PostgreSQL's NUMERIC without digits holds.
        { "Decimal(28,6)", QStringLiteral("9007199254740993"), "9007199254740993.000000", "9007199254740993" },
        { "Decimal(28,6)", QStringLiteral("1.1234567"), nullptr, "1.1234567" },
        { "Decimal(28,6)", QStringLiteral("-9223372036854775808"), "-9223372036854775808.000000",
            "-9223372036854775808" },
        { "Decimal(28,6)", wide, nullptr, "1234567890123456789012345678901.5" },
        { "Currency", QStringLiteral("-7"), "-7.0000", "-7.0000" },
        { "Currency", QStringLiteral("1234.5678"), "1234.5678", "1234.5678" },
        { "Currency", QStringLiteral("1.23456"), nullptr, nullptr },
    };
    for (const Case &c : cases) {
        for (const bool fixed : { true, false }) {
            IsamType type = IsamType::parse(QString::fromLatin1(c.type));
            // fixedScale is set only on Decimal kinds. Currency therefore behaves the same in both
            // runs, always with four decimals, and "1.23456" is refused both ways.
            type.fixedScale = fixed && type.kind == IsamType::Kind::Decimal;
            const char *expected = fixed ? c.fixed : c.free;
            const std::string label
                = std::string(c.type) + " " + c.value.toString().toStdString() + (fixed ? " fixed" : " free");
            QString why;
            const QVariant got = IsamValue::coerce(type, false, c.value, &why);
            // A null expected text means the value must be refused in this form.
            if (!expected) {
                EXPECT_FALSE(got.isValid()) << label << " -> " << got.toString().toStdString();
                // The refusal names the value as it came.
                EXPECT_TRUE(why.contains(c.value.toString().trimmed()) || c.value.typeId() == QMetaType::Double)
                    << label << ": " << why.toStdString();
                // A refused value has no text to compare, so the result checks below are skipped.
                continue;
            }
            // Every accepted decimal comes back as a QString, never a double, so no digits are
            // lost to rounding.
            EXPECT_EQ(got.typeId(), QMetaType::QString) << label;
            EXPECT_EQ(got.toString(), QString::fromLatin1(expected)) << label;
        }
    }
}
