#include "ombGridXml.h"

#include <ombGridReport/ombGridErrors.h>

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include <charconv>
#include <cmath>
#include <limits>

namespace ombgridreport::detail::ombGridXml {

namespace {

const QString kSource = QStringLiteral("ombGridReportClass");

bool isPlainName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^@?[A-Za-z_][A-Za-z0-9_.\\-]*$"));
    return plain.match(name).hasMatch();
}

// Walks the subtree through parent links rather than by recursion, so that
// elements nested to any depth cannot exhaust the stack.
void collectText(const pugi::xml_node &node, QByteArray &out)
{
    pugi::xml_node n = node.first_child();
    while (n) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
            out.append(n.value());
        else if (n.type() == pugi::node_element && n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n != node && !n.next_sibling())
            n = n.parent();
        if (n == node)
            break;
        n = n.next_sibling();
    }
}

// An element's text is all the text inside it, as the DOM's text property gives.
QString elementText(const pugi::xml_node &node)
{
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
        return QString::fromUtf8(node.value());
    QByteArray out;
    collectText(node, out);
    return QString::fromUtf8(out);
}

[[noreturn]] void mismatch(const QString &where, const QString &text)
{
    ombGridErrors::raise(
        ombGridErrors::TypeMismatch, kSource, QStringLiteral("Type mismatch: %1 holds \"%2\"").arg(where, text));
}

// The number a value text denotes, as VB's numeric conversions read it.
bool parseNumber(const QString &text, double *out, bool allowComma)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    static const QRegularExpression hex(QStringLiteral("^&[Hh]([0-9A-Fa-f]{1,8})$"));
    const QRegularExpressionMatch m = hex.match(t);
    if (m.hasMatch()) {
        // VB reads &H8000 as a 16-bit and &H80000000 as a 32-bit negative number.
        const QString digits = m.captured(1);
        const quint32 u = digits.toUInt(nullptr, 16);
        *out = digits.size() <= 4 ? double(qint16(quint16(u))) : double(qint32(u));
        return true;
    }
    bool ok = false;
    double d = QLocale::c().toDouble(t, &ok);
    if (!ok && allowComma && t.count(QLatin1Char(',')) == 1 && !t.contains(QLatin1Char('.'))) {
        QString dotted = t;
        dotted.replace(QLatin1Char(','), QLatin1Char('.'));
        d = QLocale::c().toDouble(dotted, &ok);
    }
    if (!ok || !std::isfinite(d))
        return false;
    *out = d;
    return true;
}

double rounded(const QString &text, const QString &where, double lo, double hi)
{
    double d = 0;
    if (!parseNumber(text, &d, false))
        mismatch(where, text);
    d = std::nearbyint(d); // VB rounds half to even
    if (d < lo || d > hi)
        ombGridErrors::raise(
            ombGridErrors::Overflow, kSource, QStringLiteral("Overflow: %1 holds \"%2\"").arg(where, text));
    return d;
}

} // namespace

unsigned parseOptions()
{
    return (pugi::parse_default | pugi::parse_ws_pcdata_single) & ~unsigned(pugi::parse_eol);
}

QString nodeText(const pugi::xml_node &parent, const QString &childName)
{
    if (!parent)
        return QString();
    try {
        if (isPlainName(childName)) {
            const QByteArray name = childName.toUtf8();
            if (name.startsWith('@')) {
                const pugi::xml_attribute a = parent.attribute(name.constData() + 1);
                return a ? QString::fromUtf8(a.value()) : QString();
            }
            const pugi::xml_node c = parent.child(name.constData());
            return c ? elementText(c) : QString();
        }
        const pugi::xpath_node n = parent.select_node(childName.toUtf8().constData());
        if (n.attribute())
            return QString::fromUtf8(n.attribute().value());
        if (n.node())
            return elementText(n.node());
    } catch (...) {
        // an invalid expression selects nothing
    }
    return QString();
}

void appendText(pugi::xml_node &parent, const char *name, const QString &value)
{
    pugi::xml_node c = parent.append_child(name);
    if (!value.isEmpty())
        c.text().set(value.toUtf8().constData());
}

void appendLong(pugi::xml_node &parent, const char *name, qint32 value)
{
    appendText(parent, name, QString::number(value));
}

void appendBool(pugi::xml_node &parent, const char *name, bool value)
{
    appendText(parent, name, value ? QStringLiteral("True") : QStringLiteral("False"));
}

void appendSingle(pugi::xml_node &parent, const char *name, float value)
{
    // The shortest text that reads back as the same float, whatever the locale.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    appendText(parent, name, QString::fromLatin1(buf, int(r.ptr - buf)));
}

QString variantText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.time().msec() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                                : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::Float: {
        char buf[64];
        const auto r = std::to_chars(buf, buf + sizeof buf, value.toFloat());
        return QString::fromLatin1(buf, int(r.ptr - buf));
    }
    default:
        if (value.canConvert<QString>())
            return value.toString();
        return QString();
    }
}

qint32 toLong(const QString &text, const QString &where)
{
    return qint32(
        rounded(text, where, double(std::numeric_limits<qint32>::min()), double(std::numeric_limits<qint32>::max())));
}

qint16 toInteger(const QString &text, const QString &where)
{
    return qint16(rounded(text, where, -32768.0, 32767.0));
}

bool toBool(const QString &text, const QString &where)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    double d = 0;
    if (!parseNumber(t, &d, false))
        mismatch(where, text);
    return d != 0;
}

float toSingle(const QString &text, const QString &where)
{
    double d = 0;
    if (!parseNumber(text, &d, true))
        mismatch(where, text);
    if (std::fabs(d) > double(std::numeric_limits<float>::max()))
        ombGridErrors::raise(
            ombGridErrors::Overflow, kSource, QStringLiteral("Overflow: %1 holds \"%2\"").arg(where, text));
    return float(d);
}

} // namespace ombgridreport::detail::ombGridXml
