#include <ombODBC400/OdbcTimestamp.h>

namespace {

void registerConverters()
{
    static const bool done = [] {
        QMetaType::registerConverter<OdbcTimestamp, QDateTime>([](const OdbcTimestamp &t) { return t.dateTime; });
        QMetaType::registerConverter<OdbcTimestamp, QString>([](const OdbcTimestamp &t) { return t.toString(); });
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace

QVariant OdbcTimestamp::make(const QDateTime &toTheSecond, quint32 fraction)
{
    if (!toTheSecond.isValid())
        return QVariant(toTheSecond);
    const QDateTime withMilliseconds = toTheSecond.addMSecs(qint64(fraction / 1000000u));
    if (fraction % 1000000u == 0)
        return withMilliseconds;
    registerConverters();
    return QVariant::fromValue(OdbcTimestamp { withMilliseconds, fraction });
}

QString OdbcTimestamp::toString() const
{
    QString digits = QStringLiteral("%1").arg(fraction, 9, 10, QLatin1Char('0'));
    while (digits.size() > 6 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    return dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.")) + digits;
}
