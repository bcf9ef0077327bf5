/*
 * Picks and checks the export target for a format and path, and holds the column and row checks
 * that every target shares. open() and createEmpty() first refuse a name that SafePath refuses,
 * then check the folder or file the format needs, and open() builds the matching subclass.
 * prepareColumns() parses and checks the columns once per table. coerceRow() then brings each row
 * into the values the column types hold, through IsamValue. For each value a type cannot hold, the
 * subclass's answers to keepsNonFinite(), fieldsAreText() and cellsTakeText() decide whether it
 * becomes text, an empty field with a note, or a refused row.
 */
#include "IsamTarget.h"

#include "IsamDbfTarget.h"
#include "IsamHtmlTarget.h"
#include "IsamLotusTarget.h"
#include "IsamParadoxTarget.h"
#include "IsamSqliteTarget.h"
#include "IsamTextTarget.h"
#include "IsamValue.h"
#include "IsamXlsxTarget.h"

#include <ombRuntime/AdoTimestamp.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/SafePath.h>
#include <ombRuntime/ValueText.h>

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cmath>

IsamTarget::~IsamTarget() = default;

namespace {

// Sets *error only when a place for it is given and always returns false, so a check can report
// and return in one line.
bool no(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Only a folder that exists already passes; open() makes none, createEmpty() does.
bool checkFolder(const QString &path, QString *error)
{
    if (path.trimmed().isEmpty())
        return no(error, QStringLiteral("No folder is given for the table's file."));
    const QFileInfo fi(path);
    if (!fi.exists())
        return no(error, QStringLiteral("The folder %1 does not exist.").arg(native(path)));
    if (!fi.isDir())
        return no(error,
            QStringLiteral("%1 is not a folder; give the folder in which the table's file is to be made.")
                .arg(native(path)));
    return true;
}

// The file need not exist, only its folder; a path naming a folder is refused.
bool checkNewFile(const QString &path, QString *error)
{
    if (path.trimmed().isEmpty())
        return no(error, QStringLiteral("No file name is given."));
    const QFileInfo fi(path);
    if (fi.isDir())
        return no(error, QStringLiteral("%1 is a folder; give the name of the file to write.").arg(native(path)));
    if (!fi.absoluteDir().exists())
        return no(error, QStringLiteral("The folder %1 does not exist.").arg(native(fi.absolutePath())));
    return true;
}

// The name rule, before anything looks at what is at the name: a name the
// kernel would read as another (a NUL, U+FFFD) would otherwise be said not to
// exist, or reach that other file. A blank name each format refuses in its
// own words.
bool nameRefused(const QString &path, QString *error)
{
    if (path.trimmed().isEmpty())
        return false;
    const QString problem = SafePath::nameProblem(path);
    if (problem.isEmpty())
        return false;
    no(error, QStringLiteral("%1 cannot be used: %2.").arg(native(path), problem));
    return true;
}

} // namespace

std::unique_ptr<IsamTarget> IsamTarget::open(Format format, const QString &path, const Options &options, QString *error)
{
    if (nameRefused(path, error))
        return nullptr;
    switch (format) {
    case Format::Access: {
        const QFileInfo fi(path);
        // The database must exist already: a blank path, a missing file and a folder all get the
        // same message before SQLite opens anything.
        if (path.trimmed().isEmpty() || !fi.exists() || fi.isDir()) {
            no(error, QStringLiteral("The database file %1 does not exist.").arg(native(path)));
            return nullptr;
        }
        return IsamSqliteTarget::open(path, error);
    }
    case Format::DBase:
        if (!checkFolder(path, error))
            return nullptr;
        return std::make_unique<IsamDbfTarget>(path);
    case Format::Html:
        if (!checkFolder(path, error))
            return nullptr;
        return std::make_unique<IsamHtmlTarget>(path, options.utf8ByteOrderMark);
    case Format::Text:
        if (!checkFolder(path, error))
            return nullptr;
        return std::make_unique<IsamTextTarget>(path, options.utf8ByteOrderMark, options.spreadsheetFormulaGuard);
    case Format::Excel:
        if (!checkNewFile(path, error))
            return nullptr;
        return std::make_unique<IsamXlsxTarget>(path);
    case Format::Lotus:
        if (!checkNewFile(path, error))
            return nullptr;
        // Any version name holding WK3 in any case, such as "Lotus WK3;", gives WK3; any other, an
        // empty one included, gives WK1.
        return std::make_unique<IsamLotusTarget>(path,
            options.versionName.contains(QLatin1String("WK3"), Qt::CaseInsensitive) ? IsamLotusTarget::Release::Wk3
                                                                                    : IsamLotusTarget::Release::Wk1);
    case Format::Paradox:
        if (!checkFolder(path, error))
            return nullptr;
        return std::make_unique<IsamParadoxTarget>(path, IsamParadoxTarget::levelFor(options.versionName));
    }
    // Reached only for a Format value outside the enumerators, since every case returns.
    no(error, QStringLiteral("Unknown export target."));
    return nullptr;
}

bool IsamTarget::createEmpty(Format format, const QString &path, QString *error)
{
    if (nameRefused(path, error))
        return false;
    switch (format) {
    case Format::Access:
        return IsamSqliteTarget::createDatabase(path, error);
    case Format::DBase:
    case Format::Html:
    case Format::Text:
    case Format::Paradox:
        if (path.trimmed().isEmpty())
            return no(error, QStringLiteral("No folder is given."));
        // mkpath also makes each missing parent folder and succeeds for a folder that already
        // exists, so an existing folder is accepted as it is.
        if (!QDir().mkpath(path))
            return no(error, QStringLiteral("The folder %1 cannot be made.").arg(native(path)));
        return true;
    case Format::Excel:
    case Format::Lotus:
        // The workbook is made whole by the export; a name it could not take
        // is refused now all the same.
        if (path.trimmed().isEmpty())
            return no(error, QStringLiteral("No file name is given."));
        return true;
    }
    return no(error, QStringLiteral("Unknown export target."));
}

bool IsamTarget::prepareColumns(const QList<IsamColumn> &cols)
{
    if (cols.isEmpty())
        return fail(QStringLiteral("The table has no columns."));
    QSet<QString> seen;
    QList<IsamType> parsed;
    for (const IsamColumn &c : cols) {
        if (c.name.trimmed().isEmpty())
            return fail(QStringLiteral("A column has no name."));
        // Names are compared lowercased: with "Id" and then "ID", the second is refused, named as
        // it was written.
        if (seen.contains(c.name.toLower()))
            return fail(QStringLiteral("The column name %1 is given twice.").arg(c.name));
        seen.insert(c.name.toLower());
        IsamType t = IsamType::parse(c.typeText);
        // A date-only or time-only flag, from the parsed type or from the column, counts only for
        // a DateTime column, and date-only wins: with both set, dateOnly is true and timeOnly
        // false.
        t.dateOnly = t.kind == IsamType::Kind::DateTime && (t.dateOnly || c.dateOnly);
        t.timeOnly = t.kind == IsamType::Kind::DateTime && !t.dateOnly && (t.timeOnly || c.timeOnly);
        // fixedScale is set only for a Decimal column of a target that called fixDecimalPlaces().
        t.fixedScale = t.kind == IsamType::Kind::Decimal && m_fixedScale;
        // A Double column flagged decimal takes the column's precision, with a negative precision
        // raised to 0.
        if (t.kind == IsamType::Kind::Double && c.decimal) {
            t.decimal = true;
            t.precision = qMax(0, c.precision);
        }
        if (!t.valid())
            return fail(c.typeText.trimmed().isEmpty()
                    ? QStringLiteral("The column %1 has no type.").arg(c.name)
                    : QStringLiteral("The column %1 has the type \"%2\", which the target does not know.")
                          .arg(c.name, c.typeText));
        parsed << t;
    }
    // Stored only after every column has passed, so a refused list leaves the columns as they
    // were.
    m_columns = cols;
    m_types = parsed;
    return true;
}

bool IsamTarget::keepsNonFinite(int, double) const
{
    return false;
}

bool IsamTarget::cellsTakeText() const
{
    return false;
}

bool IsamTarget::fieldsAreText() const
{
    return false;
}

bool IsamTarget::valueNotHeld(int column, const QString &why, bool asText)
{
    // An index outside the columns gives an empty name, and such a column never refuses its row.
    const QString name = column >= 0 && column < m_columns.size() ? m_columns[column].name : QString();
    // Only a NOT NULL column whose field would be left empty refuses the row; with asText the text
    // fills the field, so even a NOT NULL column keeps its row.
    if (column >= 0 && column < m_columns.size() && m_columns[column].notNull && !asText) {
        m_rowError = QStringLiteral("%1: %2, and the column may not be empty").arg(name, why);
        return false;
    }
    // One note a value: a value already written as its text is not noted again.
    const QString prefix = name + QStringLiteral(": ");
    for (const QString &n : std::as_const(m_rowNotes))
        if (n.startsWith(prefix))
            return true;
    m_rowNotes << QStringLiteral("%1: %2; %3")
                      .arg(name, why,
                          asText ? QStringLiteral("written as text") : QStringLiteral("the field is left empty"));
    return true;
}

bool IsamTarget::coerceRow(const QList<QVariant> &values, QList<QVariant> &out)
{
    // Cleared first, so rowNotes() describes only this row, even when the row is refused.
    m_rowNotes.clear();
    if (values.size() != m_columns.size())
        return refuseRow(
            QStringLiteral("The row has %1 values for %2 columns.").arg(values.size()).arg(m_columns.size()));
    out.resize(values.size());
    // Runs for every row: the lists are read through plain pointers, without
    // a check for a shared copy at every value.
    QVariant *o = out.data();
    const IsamType *types = m_types.constData();
    const IsamColumn *columns = m_columns.constData();
    for (qsizetype i = 0; i < values.size(); ++i) {
        QString why;
        // An invalid result means the column's type cannot hold the value; the steps below decide
        // what goes in its place.
        o[i] = IsamValue::coerce(types[i], columns[i].notNull, values[i], &why);
        if (o[i].isValid()) {
            if (!m_fractions && o[i].metaType() == QMetaType::fromType<AdoTimestamp>())
                o[i] = IsamValue::millisecondValue(*static_cast<const AdoTimestamp *>(o[i].constData()));
            continue;
        }
        if (types[i].isNumber()) {
            // In a number column, NaN or an infinity goes to the target first: a target that keeps
            // it gets the double. Otherwise why names the value, and it meets the same checks
            // below as any other value that is not held. In a nullable column of a target whose
            // fields are not text, it is then left empty with a note rather than refusing the row.
            if (const std::optional<double> d = IsamValue::nonFinite(values[i])) {
                if (keepsNonFinite(int(i), *d)) {
                    o[i] = *d;
                    continue;
                }
                why = QStringLiteral("%1 is not a finite number").arg(ValueText::doubleText(*d));
            }
        }
        // NULL in a column that may not be empty: nothing else can go there.
        if (omb::isDbNull(values[i]) || omb::isEmptyValue(values[i]))
            return refuseRow(QStringLiteral("%1: %2").arg(columns[i].name, why));
        // A value of another type than its column's is its own text in a
        // file of texts; a text or bytes longer than their field's declared
        // length stay refused or left out, as in any file.
        const IsamType::Kind kind = types[i].kind;
        // In a file of texts, the value's shown text replaces it with no note; only Text,
        // LongText, Binary and LongBinary columns fall through, so an over-long text or bytes
        // still reach valueNotHeld.
        if (fieldsAreText() && kind != IsamType::Kind::Text && kind != IsamType::Kind::LongText
            && kind != IsamType::Kind::Binary && kind != IsamType::Kind::LongBinary) {
            o[i] = IsamValue::shown(values[i]);
            continue;
        }
        const bool asText = cellsTakeText();
        if (!valueNotHeld(int(i), why, asText))
            return false;
        // With asText the field gets the value's shown text; otherwise it holds NULL.
        o[i] = asText ? QVariant(IsamValue::shown(values[i])) : omb::dbNull();
    }
    return true;
}
