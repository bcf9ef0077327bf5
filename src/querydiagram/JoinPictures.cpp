/*
 * Draws and caches small pictures of join kinds. picture accepts only the six known keys, draws
 * each one on its first request and keeps it in a function-local cache for later calls, while
 * keyOf maps a join's text to one of those keys. Each picture is two overlapping circles with the
 * kept region filled, except Cross, which is drawn as two boxes joined by a grid of lines.
 */
#include "JoinPictures.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

namespace {

QImage draw(const QString &key)
{
    QImage img(75, 75, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The circles are 40 wide, with left edges at 6 and 29, so they overlap from 29 to 46, a
    // 17-unit lens in the middle of the square.
    const QRectF a(6, 18, 40, 40), b(29, 18, 40, 40);
    QPainterPath left, right;
    left.addEllipse(a);
    right.addEllipse(b);
    const QColor fill(70, 130, 200);
    QPainterPath kept;
    // The filled region comes from path set operations: intersection for Inner, union for Full,
    // and left minus right for Exception.
    if (key == QLatin1String("Inner"))
        kept = left.intersected(right);
    else if (key == QLatin1String("Left"))
        kept = left;
    else if (key == QLatin1String("Right"))
        kept = right;
    else if (key == QLatin1String("Full"))
        kept = left.united(right);
    else if (key == QLatin1String("Exception"))
        kept = left.subtracted(right);
    // Cross matches nothing in the chain above, so kept stays empty, and this branch returns
    // before any circle is drawn.
    if (key == QLatin1String("Cross")) {
        // Every row with every row: a grid between two boxes.
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(fill);
        p.drawRect(QRectF(8, 12, 18, 52));
        p.drawRect(QRectF(49, 12, 18, 52));
        p.setPen(QPen(fill.darker(), 1.5));
        // Each of 4 points on the left box's edge joins each of 4 on the right, 16 lines in all,
        // at heights 18, 31, 44 and 57.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                p.drawLine(QPointF(26, 18 + i * 13), QPointF(49, 18 + j * 13));
        return img;
    }
    // The fill is drawn first and the outlines after it, so the circle borders sit on top of the
    // filled region.
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(kept);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(a);
    p.drawEllipse(b);
    return img;
}

} // namespace

QImage JoinPictures::picture(const QString &key)
{
    // Both locals are static, so each picture is drawn only once per process and then returned
    // from the cache.
    static QHash<QString, QImage> cache;
    static const QStringList known = { QStringLiteral("Inner"), QStringLiteral("Left"), QStringLiteral("Right"),
        QStringLiteral("Cross"), QStringLiteral("Exception"), QStringLiteral("Full") };
    // An unknown key returns a null image and is never cached.
    if (!known.contains(key))
        return QImage();
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, draw(key));
    return *it;
}

QString JoinPictures::keyOf(const QString &joinText)
{
    static const QHash<QString, QString> keys = {
        { QStringLiteral("Inner Join"), QStringLiteral("Inner") },
        { QStringLiteral("Left Outer Join"), QStringLiteral("Left") },
        { QStringLiteral("Left Join"), QStringLiteral("Left") },
        { QStringLiteral("Right Outer Join"), QStringLiteral("Right") },
        { QStringLiteral("Right Join"), QStringLiteral("Right") },
        { QStringLiteral("Cross Join"), QStringLiteral("Cross") },
        { QStringLiteral("Exception Join"), QStringLiteral("Exception") },
        { QStringLiteral("Left Exception Join"), QStringLiteral("Exception") },
        { QStringLiteral("Right Exception Join"), QStringLiteral("Exception") },
        { QStringLiteral("Full Outer Join"), QStringLiteral("Full") },
    };
    // The match is exact and case-sensitive, so any other text, e.g. "inner join", gives an empty
    // key, which picture turns into a null image.
    return keys.value(joinText);
}
