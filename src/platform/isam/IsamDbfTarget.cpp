#include "IsamDbfTarget.h"

#include "IsamValue.h"
#include <ombRuntime/DbNull.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <shapefil.h>

#include <cmath>

IsamDbfTarget::IsamDbfTarget(const QString &folder)
    : IsamFileTarget(Place::Folder, folder, { QStringLiteral(".dbf") })
    , m_encoder("windows-1252", QStringConverter::Flag::Stateless)
{
}

IsamDbfTarget::~IsamDbfTarget()
{
    if (m_dbf)
        DBFClose(m_dbf);
}

IsamDbfTarget::Field IsamDbfTarget::fieldFor(const IsamType &t)
{
    using Kind = IsamType::Kind;
    switch (t.kind) {
    case Kind::Short:
        return { 'N', 6, 0 };
    case Kind::Long:
        return { 'N', 11, 0 };
    case Kind::Single:
    case Kind::Double:
        return { 'N', 32, 10 };
    case Kind::Currency:
        return { 'N', 21, 4 };
    case Kind::Decimal:
        return { 'N', qMin(MaxWidth, t.precision + 1 + (t.scale > 0 ? 1 : 0)), t.scale };
    case Kind::Text:
        return { 'C', qMin(MaxWidth, t.size), 0 };
    case Kind::LongText:
    case Kind::LongBinary:
        return { 'C', MaxWidth, 0 };
    case Kind::Binary:
        return { 'C', qMin(MaxWidth, 2 * t.size), 0 };
    case Kind::DateTime:
        return { 'C', 23, 0 };
    case Kind::Bit:
        return { 'L', 1, 0 };
    case Kind::Invalid:
        break;
    }
    return { 'C', 1, 0 };
}

bool IsamDbfTarget::createTable(const QString &name, const QList<IsamColumn> &cols)
{
    if (!prepareTable(name, cols))
        return false;
    static const QRegularExpression dbaseName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    QSet<QString> kept;
    for (const IsamColumn &c : cols) {
        if (!dbaseName.match(c.name).hasMatch())
            return fail(QStringLiteral("The column name %1 cannot be used in dBASE, which takes only letters, digits "
                                       "and underscores.")
                            .arg(c.name));
        const QString stored = c.name.left(MaxNameLength).toUpper();
        if (kept.contains(stored))
            return fail(QStringLiteral("The column %1 is not told apart from another column by its first %2 "
                                       "characters, which is all dBASE keeps of a name.")
                            .arg(c.name)
                            .arg(MaxNameLength));
        kept.insert(stored);
    }
    // Language driver 87: Windows ANSI, the code page dBASE readers take the text in.
    m_dbf = DBFCreateEx(QFile::encodeName(filePath()).constData(), "LDID/87");
    if (!m_dbf)
        return fail(QStringLiteral("The file %1 cannot be made.").arg(filePath()));
    m_fields.clear();
    for (int i = 0; i < cols.size(); ++i) {
        const Field f = fieldFor(types()[i]);
        const QByteArray fieldName = cols[i].name.left(MaxNameLength).toUpper().toLatin1();
        if (DBFAddNativeFieldType(m_dbf, fieldName.constData(), f.type, f.width, f.decimals) < 0) {
            DBFClose(m_dbf);
            m_dbf = nullptr;
            QFile::remove(filePath());
            return fail(QStringLiteral("The column %1 cannot be added to %2.").arg(cols[i].name, filePath()));
        }
        m_fields << f;
    }
    // The header goes to disk now, so that a table without rows is a file too.
    DBFUpdateHeader(m_dbf);
    return true;
}

QByteArray IsamDbfTarget::fieldBytes(int index, const QVariant &v, QString *why)
{
    const Field &f = m_fields[index];
    const IsamType &t = types()[index];
    QByteArray out;
    switch (f.type) {
    case 'L':
        out = v.toBool() ? "T" : "F";
        break;
    case 'N': {
        if (v.typeId() == QMetaType::Double) {
            const double d = v.toDouble();
            if (std::abs(d) >= 1e20) {
                *why = QStringLiteral("%1 is too large for a dBASE number").arg(d);
                return {};
            }
            out = QByteArray::number(d, 'f', f.decimals);
        } else {
            out = v.toString().toLatin1();
        }
        if (out.size() > f.width) {
            *why = QStringLiteral("%1 is wider than the %2 places of the dBASE field").arg(v.toString()).arg(f.width);
            return {};
        }
        out = out.rightJustified(f.width, ' ');
        break;
    }
    default: {
        const QString text = v.typeId() == QMetaType::QString ? v.toString() : IsamValue::text(v);
        QChar missing;
        if (!IsamValue::encode(m_encoder, text, out, &missing)) {
            *why = QStringLiteral("the character %1 cannot be written in a dBASE file, which holds Windows-1252 "
                                  "text")
                       .arg(QString(missing));
            return {};
        }
        if (out.contains('\0')) {
            *why = QStringLiteral("the text holds a NUL character, which dBASE cannot keep");
            return {};
        }
        if (out.size() > f.width) {
            *why = t.kind == IsamType::Kind::LongBinary || t.kind == IsamType::Kind::Binary
                ? QStringLiteral("%1 bytes of binary data do not fit the %2 places of the dBASE field")
                      .arg(v.toByteArray().size())
                      .arg(f.width)
                : QStringLiteral("the text takes %1 bytes, more than the %2 of the dBASE field")
                      .arg(out.size())
                      .arg(f.width);
            return {};
        }
        break;
    }
    }
    return out;
}

bool IsamDbfTarget::appendRow(const QList<QVariant> &values)
{
    if (!m_dbf)
        return refuseRow(QStringLiteral("The table has not been made."));
    if (!coerceRow(values, m_row))
        return false;
    // Every field is made before any is written: a refused row writes nothing.
    m_bytes.resize(m_row.size());
    for (int i = 0; i < m_row.size(); ++i) {
        if (omb::isDbNull(m_row[i])) {
            m_bytes[i].clear();
            continue;
        }
        QString why;
        m_bytes[i] = fieldBytes(i, m_row[i], &why);
        if (!why.isEmpty())
            return refuseRow(QStringLiteral("%1: %2").arg(columns()[i].name, why));
    }
    const int record = DBFGetRecordCount(m_dbf);
    for (int i = 0; i < m_row.size(); ++i) {
        // A NULL is a blank field, as dBASE leaves a field nobody filled.
        const bool ok = DBFWriteAttributeDirectly(m_dbf, record, i, m_bytes[i].data());
        if (!ok)
            return refuseRow(QStringLiteral("%1: the value cannot be written").arg(columns()[i].name));
    }
    noteRowAppended();
    return true;
}

bool IsamDbfTarget::finish()
{
    if (!m_dbf)
        return fail(QStringLiteral("The table has not been made."));
    DBFClose(m_dbf);
    m_dbf = nullptr;
    return true;
}
