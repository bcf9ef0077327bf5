/*
 * Sorts the wizard's data types into groups and turns a grid row into the SQL type text of a
 * parameter or return value. group() is the decision the rest builds on: length and precision
 * editability, the Modifiers 1 choices and the shape typeText writes all follow from it.
 * parameterList joins typeText results into a parenthesized, CRLF-separated list.
 */
#include "RoutineTypeText.h"

namespace {

// typeText compares Modifiers 1 against these same strings, so they must match the items
// modifierChoices offers.
const QString kNoStringOption = QStringLiteral("no string option");
const QString kJobCcsid = QStringLiteral("job CCSID");
const QString kCcsid = QStringLiteral("CCSID");
const QString kCrLf = QStringLiteral("\r\n");

QString lengthSuffix(const RoutineParameter &p)
{
    // A length is written only when one was given: BLOB, GRAPHIC, VARGRAPHIC and
    // FLOAT have defaults on the server, and VARGRAPHIC needs one to compile.
    double length = 0;
    // A non-number, zero or negative length writes nothing: " 5 " gives "(5)", while "abc" or "0"
    // gives no suffix.
    if (!RoutineTypeText::holdsNumber(p.length, &length) || length <= 0)
        return {};
    return QStringLiteral("(") + p.length.trimmed() + QStringLiteral(")");
}

} // namespace

QStringList RoutineTypeText::dataTypes()
{
    return dataTypeList().split(QLatin1Char('|'));
}

QString RoutineTypeText::dataTypeList()
{
    return QStringLiteral("CHAR|VARCHAR|CLOB|BLOB|GRAPHIC|VARGRAPHIC|DATE|TIME|TIMESTAMP|SMALLINT|INTEGER|BIGINT|"
                          "DECIMAL|NUMERIC|FLOAT|REAL|DOUBLE");
}

RoutineTypeText::Group RoutineTypeText::group(const QString &t)
{
    static const QStringList character { QStringLiteral("CHAR"), QStringLiteral("VARCHAR"), QStringLiteral("CLOB") };
    static const QStringList graphic { QStringLiteral("GRAPHIC"), QStringLiteral("VARGRAPHIC") };
    static const QStringList decimal { QStringLiteral("DECIMAL"), QStringLiteral("NUMERIC") };
    static const QStringList noLength { QStringLiteral("INTEGER"), QStringLiteral("SMALLINT"), QStringLiteral("BIGINT"),
        QStringLiteral("REAL"), QStringLiteral("DOUBLE"), QStringLiteral("TIMESTAMP") };
    // Matching is exact and case-sensitive, so "char" falls to Other, as do DATE, TIME, BLOB and
    // FLOAT.
    if (character.contains(t))
        return Group::Character;
    if (graphic.contains(t))
        return Group::Graphic;
    if (decimal.contains(t))
        return Group::Decimal;
    if (noLength.contains(t))
        return Group::NoLength;
    return Group::Other;
}

bool RoutineTypeText::lengthEditable(const QString &t)
{
    return group(t) != Group::NoLength;
}

bool RoutineTypeText::precisionEditable(const QString &t)
{
    return group(t) == Group::Decimal;
}

QStringList RoutineTypeText::modifierChoices(const QString &t)
{
    switch (group(t)) {
    case Group::Character:
        return { kNoStringOption, QStringLiteral("FOR BIT DATA"), QStringLiteral("FOR SBCS DATA"),
            QStringLiteral("FOR MIXED DATA"), kCcsid };
    case Group::Graphic:
        return { kJobCcsid, kCcsid };
    default:
        return {};
    }
}

QString RoutineTypeText::defaultModifier(const QString &t)
{
    const QStringList choices = modifierChoices(t);
    return choices.isEmpty() ? QString() : choices.first();
}

bool RoutineTypeText::holdsNumber(const QString &text, double *value)
{
    bool ok = false;
    // Surrounding blanks are ignored; an empty or blank text is not a number.
    const double v = text.trimmed().toDouble(&ok);
    if (ok && value)
        *value = v;
    return ok;
}

QString RoutineTypeText::typeText(const RoutineParameter &p, Style style)
{
    const QString &t = p.dataType;
    switch (group(t)) {
    case Group::Character: {
        // Character types always take the length as typed, e.g. VARCHAR with 20 gives VARCHAR(20).
        QString text = t + QStringLiteral("(") + p.length + QStringLiteral(")");
        if (p.modifier1 == kNoStringOption)
            return text;
        // CCSID is written only with a numeric Modifiers 2: CHAR(10) with 37 gives CHAR(10) CCSID
        // 37, otherwise just CHAR(10).
        if (p.modifier1 == kCcsid)
            return holdsNumber(p.modifier2) ? text + QStringLiteral(" CCSID ") + p.modifier2 : text;
        // An empty modifier leaves a procedure's type bare.
        if (p.modifier1.isEmpty() && style == Style::Procedure)
            return text;
        return text + QLatin1Char(' ') + p.modifier1;
    }
    case Group::Decimal: {
        QString text = t + QStringLiteral("(") + p.length;
        // Precision is added only when numeric: DECIMAL with 9 and 2 gives DECIMAL(9,2); an empty
        // precision gives DECIMAL(9).
        if (holdsNumber(p.precision))
            text += QStringLiteral(",") + p.precision;
        return text + QStringLiteral(")");
    }
    case Group::Graphic: {
        QString text = t + lengthSuffix(p);
        if (p.modifier1 == kCcsid && holdsNumber(p.modifier2))
            text += QStringLiteral(" CCSID ") + p.modifier2.trimmed();
        return text;
    }
    case Group::NoLength:
        return t;
    case Group::Other:
        // DATE and TIME never take a length; BLOB, FLOAT and any unlisted type take one only when
        // lengthSuffix finds a positive number.
        if (t == QStringLiteral("DATE") || t == QStringLiteral("TIME"))
            return t;
        return t + lengthSuffix(p);
    }
    return t;
}

QString RoutineTypeText::parameterList(const QList<RoutineParameter> &params, Style style)
{
    // Entries after the first start with a TAB and two blanks, and each entry but the last ends
    // with a comma and CRLF. Two procedure rows give "( IN A INTEGER,\r\n\t  OUT B CHAR(1))\r\n";
    // an empty list gives "( )\r\n".
    QString text = QStringLiteral("( ");
    for (qsizetype i = 0; i < params.size(); ++i) {
        const RoutineParameter &p = params.at(i);
        if (i > 0)
            text += QStringLiteral("\t  ");
        if (style == Style::Procedure)
            text += p.direction + QLatin1Char(' ');
        text += p.name + QLatin1Char(' ') + typeText(p, style);
        if (i + 1 < params.size())
            text += QStringLiteral(",") + kCrLf;
    }
    return text + QStringLiteral(")") + kCrLf;
}
