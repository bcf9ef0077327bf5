#include "FlexCellStore.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace omb;

namespace {

QStringList rowOf(const FlexCellStore &s, int row)
{
    QStringList out;
    for (int c = 0; c < s.colCount(); ++c)
        out << s.text(row, c);
    return out;
}

void setRow(FlexCellStore &s, int row, const QStringList &texts)
{
    s.setRowTexts(row, std::span<const QString>(texts.constData(), std::size_t(texts.size())));
}

// The same texts given as one run of UTF-8 with their ends.
void setRowUtf8(FlexCellStore &s, int row, const QStringList &texts)
{
    QByteArray bytes;
    std::vector<quint32> ends;
    for (const QString &t : texts) {
        bytes += t.toUtf8();
        ends.push_back(quint32(bytes.size()));
    }
    s.setRowUtf8(row, bytes.constData(), ends);
}

// A text whose UTF-8 form is exactly `bytes` long, with some two-byte characters.
QString textOfBytes(int bytes, bool accented)
{
    QString t;
    while (accented && bytes >= 2 && t.size() % 3 == 0) {
        t += QChar(0xE9);
        bytes -= 2;
        if (bytes >= 1) {
            t += QLatin1Char('x');
            bytes -= 1;
        }
    }
    t += QString(bytes, QLatin1Char('y'));
    return t;
}

} // namespace

TEST(FlexCellStore, EveryRowShapeReadsBackCellForCell)
{
    struct Case
    {
        const char *name;
        int cols;
        std::vector<int> cellBytes;
        bool accented;
    };
    // Row texts around the widths of the offset table (one, two and four bytes) and
    // around the one-byte header (up to 31 cells).
    const Case cases[] = {
        { "all empty", 3, { 0, 0, 0 }, false },
        { "one byte", 3, { 1, 0, 0 }, false },
        { "inner empties", 4, { 0, 3, 0, 2 }, false },
        { "255 bytes", 2, { 200, 55 }, false },
        { "256 bytes", 2, { 200, 56 }, true },
        { "65535 bytes", 2, { 65000, 535 }, false },
        { "65536 bytes", 2, { 65000, 536 }, true },
        { "70000 in the last cell", 3, { 0, 1, 69999 }, false },
        { "31 cells", 31, std::vector<int>(31, 3), false },
        { "32 cells", 32, std::vector<int>(32, 3), false },
        { "300 cells", 300, std::vector<int>(300, 2), true },
    };
    for (const Case &c : cases) {
        FlexCellStore s;
        s.setColCount(c.cols);
        s.setRowCount(3);
        QStringList texts;
        for (int b : c.cellBytes)
            texts << textOfBytes(b, c.accented);
        setRow(s, 1, texts);
        EXPECT_EQ(rowOf(s, 1), texts) << c.name;
        for (int col = 0; col < c.cols; ++col)
            EXPECT_EQ(s.rawText(1, col).second, texts[col].toUtf8().size()) << c.name << " col " << col;
        // The neighbours stay empty, and a cell past the row's own length reads empty.
        EXPECT_EQ(rowOf(s, 0), QStringList(c.cols, QString())) << c.name;
        EXPECT_EQ(rowOf(s, 2), QStringList(c.cols, QString())) << c.name;
        EXPECT_TRUE(s.text(1, c.cols).isEmpty()) << c.name;
        // The row given as UTF-8 runs is stored byte for byte as the same texts.
        FlexCellStore u;
        u.setColCount(c.cols);
        u.setRowCount(3);
        setRowUtf8(u, 1, texts);
        EXPECT_EQ(rowOf(u, 1), texts) << c.name;
        EXPECT_EQ(rowOf(u, 0), QStringList(c.cols, QString())) << c.name;
        for (int col = 0; col < c.cols; ++col)
            EXPECT_TRUE(FlexCellStore::sameText(u.rawText(1, col), s.rawText(1, col))) << c.name << " col " << col;
        EXPECT_LE(u.memoryUsage(), s.memoryUsage()) << c.name; // no scratch copy of the row
    }
}

TEST(FlexCellStore, ARowFromUtf8ReplacesTheWholeRow)
{
    FlexCellStore s;
    s.setColCount(4);
    s.setRowCount(2);
    setRow(s, 0, { QStringLiteral("old0"), QStringLiteral("old1"), QStringLiteral("old2"), QStringLiteral("old3") });
    // Fewer cells than columns: the rest of the row is empty, not what it held.
    setRowUtf8(s, 0, { QStringLiteral("a\tb"), QString(), QStringLiteral("Zürich ✓") });
    EXPECT_EQ(rowOf(s, 0), (QStringList { QStringLiteral("a\tb"), QString(), QStringLiteral("Zürich ✓"), QString() }));
    // More cells than columns: those past the last column are dropped.
    setRowUtf8(s, 1, { "1", "2", "3", "4", "5", "6" });
    EXPECT_EQ(rowOf(s, 1), (QStringList { "1", "2", "3", "4" }));
    EXPECT_TRUE(s.text(1, 4).isEmpty());
    // No cells, or only empty ones: the row holds no text at all.
    setRowUtf8(s, 1, { QString(), QString() });
    EXPECT_EQ(rowOf(s, 1), QStringList(4, QString()));
    s.setRowUtf8(0, nullptr, {});
    EXPECT_EQ(rowOf(s, 0), QStringList(4, QString()));
    // Rows outside the store are left alone.
    setRowUtf8(s, 2, { "x" });
    setRowUtf8(s, -1, { "x" });
    EXPECT_EQ(s.rowCount(), 2);
    // Rewritten rows leave dead text that is reclaimed like any other: about
    // 1.7 MB of it here, of which the store keeps less than a page.
    for (int i = 0; i < 60000; ++i)
        setRowUtf8(s, i % 2, { QString::number(i), QStringLiteral("some text of the row") });
    EXPECT_EQ(rowOf(s, 0), (QStringList { "59998", "some text of the row", QString(), QString() }));
    EXPECT_EQ(rowOf(s, 1), (QStringList { "59999", "some text of the row", QString(), QString() }));
    EXPECT_LT(s.memoryUsage(), std::size_t(3) << 19);
}

TEST(FlexCellStore, TextsKeepEveryCharacterTheyHold)
{
    FlexCellStore s;
    s.setColCount(6);
    s.setRowCount(1);
    const QStringList texts = { QStringLiteral("a\tb"), QStringLiteral("line\r\nnext"), QStringLiteral("Zürich ✓"),
        QString::fromUtf8("\xF0\x9F\x98\x80 smile"), QStringLiteral("\u00a0"), QStringLiteral("end\t") };
    setRow(s, 0, texts);
    EXPECT_EQ(rowOf(s, 0), texts);
    // Rewriting one cell keeps the others byte for byte.
    s.setText(0, 2, QStringLiteral("plain"));
    EXPECT_EQ(s.text(0, 1), texts[1]);
    EXPECT_EQ(s.text(0, 3), texts[3]);
    EXPECT_EQ(s.text(0, 5), texts[5]);
    // Writing from a column on leaves the cells left of it and right of the texts alone.
    const QStringList middle = { QStringLiteral("m1"), QString() };
    s.setRowTexts(0, std::span<const QString>(middle.constData(), 2), 3);
    EXPECT_EQ(rowOf(s, 0),
        (QStringList { texts[0], texts[1], QStringLiteral("plain"), QStringLiteral("m1"), QString(), texts[5] }));
    const QStringView views[] = { u"v0", u"v1" };
    s.setRowTexts(0, std::span<const QStringView>(views), 5); // the second falls past the last column
    EXPECT_EQ(s.text(0, 5), QStringLiteral("v0"));
}

// Random edits against a plain copy of the grid: rewrites, inserts, removals,
// column moves and row permutations, with row extras riding along. Rewritten
// rows leave dead text behind, which must be reclaimed without losing live text.
TEST(FlexCellStore, EditsKeepTextsAndDeadTextIsReclaimed)
{
    std::mt19937 rng(20240607);
    auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
    const int cols = 5;
    FlexCellStore s;
    s.setColCount(cols);
    std::vector<QStringList> copy;
    std::vector<int> tags; // row data that must follow its row
    int nextTag = 0;
    auto randomText = [&] {
        const int len = pick(4) == 0 ? 0 : pick(40);
        QString t;
        for (int i = 0; i < len; ++i)
            t += pick(10) == 0 ? QChar(0x20AC) : QChar(u'a' + pick(26));
        return t;
    };
    auto addRows = [&](int at, int n) {
        s.insertRows(at, n);
        for (int i = 0; i < n; ++i) {
            copy.insert(copy.begin() + at + i, QStringList(cols, QString()));
            tags.insert(tags.begin() + at + i, -1);
        }
    };
    addRows(0, 400);
    for (int step = 0; step < 20000; ++step) {
        const int rows = int(copy.size());
        switch (pick(20)) {
        case 0:
            addRows(pick(rows + 1), 1 + pick(5));
            break;
        case 1:
            if (rows > 10) {
                const int at = pick(rows), n = std::min(1 + pick(4), rows - at);
                s.removeRows(at, n);
                copy.erase(copy.begin() + at, copy.begin() + at + n);
                tags.erase(tags.begin() + at, tags.begin() + at + n);
            }
            break;
        case 2: {
            const int from = pick(cols), to = pick(cols);
            s.moveColumn(from, to);
            for (QStringList &r : copy)
                r.move(from, to);
            break;
        }
        case 3: {
            const int first = pick(rows), n = std::min(20, rows - first);
            std::vector<int> order(std::size_t(n), 0);
            for (int i = 0; i < n; ++i)
                order[std::size_t(i)] = i;
            std::shuffle(order.begin(), order.end(), rng);
            s.permuteRows(first, order);
            std::vector<QStringList> c2(copy.begin() + first, copy.begin() + first + n);
            std::vector<int> t2(tags.begin() + first, tags.begin() + first + n);
            for (int i = 0; i < n; ++i) {
                copy[std::size_t(first + i)] = c2[std::size_t(order[std::size_t(i)])];
                tags[std::size_t(first + i)] = t2[std::size_t(order[std::size_t(i)])];
            }
            break;
        }
        case 4: {
            const int r = pick(rows);
            tags[std::size_t(r)] = nextTag;
            s.setRowData(r, nextTag++);
            break;
        }
        case 5: {
            QStringList texts;
            for (int c = 0; c < cols; ++c)
                texts << randomText();
            const int r = pick(rows);
            setRow(s, r, texts);
            copy[std::size_t(r)] = texts;
            break;
        }
        default: {
            const int r = pick(rows), c = pick(cols);
            const QString t = randomText();
            s.setText(r, c, t);
            copy[std::size_t(r)][c] = t;
            break;
        }
        }
    }
    // Every other row whose tag is odd goes in one pass, as subtotal rows do.
    const int removed = s.removeRowsIf([&s](int r) { return s.rowData(r).isValid() && s.rowData(r).toInt() % 2; });
    int expectedRemoved = 0;
    for (std::size_t i = copy.size(); i-- > 0;) {
        if (tags[i] >= 0 && tags[i] % 2) {
            copy.erase(copy.begin() + std::ptrdiff_t(i));
            tags.erase(tags.begin() + std::ptrdiff_t(i));
            ++expectedRemoved;
        }
    }
    EXPECT_EQ(removed, expectedRemoved);

    ASSERT_EQ(s.rowCount(), int(copy.size()));
    std::size_t liveText = 0;
    for (int r = 0; r < s.rowCount(); ++r) {
        ASSERT_EQ(rowOf(s, r), copy[std::size_t(r)]) << "row " << r;
        EXPECT_EQ(s.rowData(r).isValid() ? s.rowData(r).toInt() : -1, tags[std::size_t(r)]) << "row " << r;
        for (int c = 0; c < cols; ++c)
            liveText += std::size_t(s.rawText(r, c).second);
    }
    // 20,000 rewrites of a grid of ~60 KB of text: what is held stays near the live
    // text (offsets, row records, one round of dead text and the extras), not the
    // sum of everything ever written.
    EXPECT_LT(s.memoryUsage(), 3 * liveText + std::size_t(s.rowCount()) * 64 + 256 * 1024) << "live text " << liveText;

    s.setRowCount(0);
    EXPECT_LT(s.memoryUsage(), std::size_t(64 * 1024));
}

TEST(FlexCellStore, AppendedRowsCostTheirTextAndAFewBytes)
{
    // A result-shaped load: short cells, no styles. Each row costs its text, one
    // offset byte per cell, a header byte and its 16-byte record; pages and the
    // row table add at most their growth step.
    const int rows = 200000, cols = 6;
    FlexCellStore s;
    s.setColCount(cols);
    std::size_t text = 0;
    QStringList texts;
    for (int r = 0; r < rows; ++r) {
        texts = { QString::number(r + 1), QStringLiteral("name %1").arg(r), QString::number(r / 3.0),
            QStringLiteral("2001-02-03"), QString(), QStringLiteral("12.50") };
        for (const QString &t : texts)
            text += std::size_t(t.toUtf8().size());
        s.setRowCount(r + 1);
        setRow(s, r, texts);
    }
    EXPECT_EQ(s.text(rows - 1, 1), QStringLiteral("name %1").arg(rows - 1));
    const std::size_t perRow = 16 + 1 + cols;
    EXPECT_LT(s.memoryUsage(), text + std::size_t(rows) * perRow * 5 / 4 + std::size_t(2) * 1024 * 1024)
        << "text " << text;
}

TEST(FlexCellStore, HoldsRowsOfAnyLength)
{
    // Rows longer than a small page used to take a page each, and the store ran
    // out of page numbers after about 4,000 of them. Each shape reads back whole
    // and costs about its text.
    struct Shape
    {
        const char *name;
        int rows;
        int cols;
        int chars; // per cell
        int longEvery; // every n-th row holds one value of `longChars` in column 0
        int longChars;
    };
    const Shape shapes[] = {
        { "50 x varchar(200)", 20000, 50, 200, 0, 0 },
        { "values of 1 MB", 100, 2, 10, 1, 1 << 20 },
        { "short rows and 100 KB values", 20000, 5, 12, 200, 100 * 1024 },
        { "rows just over half a page", 9000, 1, 2100, 0, 0 },
    };
    for (const Shape &sh : shapes) {
        SCOPED_TRACE(sh.name);
        FlexCellStore s;
        s.setColCount(sh.cols);
        std::size_t text = 0;
        QList<QString> texts(sh.cols);
        for (int r = 0; r < sh.rows; ++r) {
            for (int c = 0; c < sh.cols; ++c) {
                const bool isLong = c == 0 && sh.longEvery > 0 && r % sh.longEvery == 0;
                texts[c] = QString(isLong ? sh.longChars : sh.chars, QChar(u'a' + (r + c) % 26));
                text += std::size_t(texts[c].size());
            }
            s.setRowCount(r + 1);
            ASSERT_NO_THROW(setRow(s, r, texts)) << "row " << r;
        }
        ASSERT_EQ(s.rowCount(), sh.rows);
        for (int r : { 0, sh.rows / 2, sh.rows - 1 }) {
            const bool isLong = sh.longEvery > 0 && r % sh.longEvery == 0;
            EXPECT_EQ(s.text(r, 0), QString(isLong ? sh.longChars : sh.chars, QChar(u'a' + r % 26))) << "row " << r;
            EXPECT_EQ(s.text(r, sh.cols - 1).size(), isLong && sh.cols == 1 ? sh.longChars : sh.chars);
        }
        EXPECT_LT(
            s.memoryUsage(), text * 5 / 4 + std::size_t(sh.rows) * (16 + 4 * sh.cols) + std::size_t(4) * 1024 * 1024)
            << "text " << text;
    }
}

TEST(FlexCellStore, StoresFilledOneAfterAnotherReadBackTheirOwnTexts)
{
    // Full pages a store gives back are handed to the next store as they are,
    // old bytes and all: each store must read only what it wrote, through
    // growth, edits with compaction, and a clear.
    const auto fill = [](FlexCellStore &s, int rows, char tag) {
        s.setColCount(3);
        s.setRowCount(rows);
        for (int r = 0; r < rows; ++r) {
            const QStringList texts = { QString::number(r), QStringLiteral("%1 row %2").arg(QChar(tag)).arg(r),
                r % 7 == 0 ? QString() : QString(r % 50, QChar(tag)) };
            setRow(s, r, texts);
        }
    };
    const auto check = [](const FlexCellStore &s, int rows, char tag) {
        for (int r = 0; r < rows; ++r) {
            ASSERT_EQ(s.text(r, 0), QString::number(r)) << tag << r;
            ASSERT_EQ(s.text(r, 1), QStringLiteral("%1 row %2").arg(QChar(tag)).arg(r)) << tag << r;
            ASSERT_EQ(s.text(r, 2), r % 7 == 0 ? QString() : QString(r % 50, QChar(tag))) << tag << r;
        }
    };
    constexpr int Rows = 200000; // about 10 MB of text: full pages
    {
        FlexCellStore first;
        fill(first, Rows, 'a');
        check(first, Rows, 'a');
    }
    FlexCellStore second;
    fill(second, Rows / 2, 'b');
    check(second, Rows / 2, 'b');
    for (int r = 0; r < Rows / 2; r += 2)
        second.setText(r, 1, QStringLiteral("b row %1").arg(r)); // dead text, then compaction
    check(second, Rows / 2, 'b');
    second.setRowCount(0);
    fill(second, Rows, 'c');
    check(second, Rows, 'c');
}
