#include "FlowChartFile.h"

#include "FlowChart.h"
#include "FlowLink.h"
#include "FlowNode.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <ombRuntime/SafeFileReader.h>
#include <ombRuntime/SafeFileWriter.h>

#include <cmath>
#include <exception>

namespace {

// A number the file holds as a whole number; 0 for one no qint64 holds (a
// damaged file), whose conversion would be undefined.
qint64 wholeNumberOf(const QJsonValue &v)
{
    const double d = v.toDouble();
    return std::isfinite(d) && d >= -0x1p63 && d < 0x1p63 ? qint64(d) : 0;
}

const QString Format = QStringLiteral("Ombrix Flowchart");
constexpr int Version = 1;

QString imageText(const QImage &image)
{
    if (image.isNull())
        return QString();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

QImage imageOf(const QString &text)
{
    if (text.isEmpty())
        return QImage();
    return QImage::fromData(QByteArray::fromBase64(text.toLatin1()), "PNG");
}

// The values a diagram keeps on its items beyond what the control draws (the
// node properties dialog's codes, a relation's columns): plain texts, numbers
// and flags, by name.
QJsonObject settingsOf(const QObject &item)
{
    QJsonObject out;
    for (const QByteArray &name : item.dynamicPropertyNames()) {
        if (name.startsWith("_q_"))
            continue;
        const QVariant v = item.property(name.constData());
        switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Double:
        case QMetaType::QString:
            out.insert(QString::fromUtf8(name), QJsonValue::fromVariant(v));
            break;
        default:
            break;
        }
    }
    return out;
}

void applySettings(QObject &item, const QJsonValue &settings)
{
    const QJsonObject o = settings.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QByteArray name = it.key().toUtf8();
        if (name.isEmpty() || name.startsWith("_q_"))
            continue;
        const QJsonValue v = it.value();
        // Whole numbers come back as integers, as the dialog stored them (the
        // range is checked before the conversion, which a larger number would
        // leave undefined).
        if (v.isDouble() && std::abs(v.toDouble()) < 2147483648.0 && v.toDouble() == std::trunc(v.toDouble()))
            item.setProperty(name.constData(), int(v.toDouble()));
        else if (v.isBool() || v.isDouble() || v.isString())
            item.setProperty(name.constData(), v.toVariant());
    }
}

QJsonArray pointOf(const QPointF &p)
{
    return QJsonArray { p.x(), p.y() };
}

QPointF pointFrom(const QJsonValue &v)
{
    const QJsonArray a = v.toArray();
    return QPointF(a.at(0).toDouble(), a.at(1).toDouble());
}

QColor colorOf(const QJsonValue &v, const QColor &fallback)
{
    const QColor c = QColor::fromString(v.toString());
    return c.isValid() ? c : fallback;
}

} // namespace

bool FlowChartFile::save(const FlowChart &chart, const QString &path, QString *error)
{
    QJsonArray nodes;
    QHash<const FlowNode *, int> index;
    const QList<FlowNode *> ns = chart.nodes();
    for (FlowNode *n : ns) {
        index.insert(n, int(nodes.size()));
        nodes.append(QJsonObject {
            { QStringLiteral("key"), n->key() },
            { QStringLiteral("text"), n->text() },
            { QStringLiteral("tag"), n->tag() },
            { QStringLiteral("tooltip"), n->tooltip() },
            { QStringLiteral("userData"), double(n->userData()) },
            { QStringLiteral("left"), n->left() },
            { QStringLiteral("top"), n->top() },
            { QStringLiteral("width"), n->width() },
            { QStringLiteral("height"), n->height() },
            { QStringLiteral("shape"), int(n->shape_()) },
            { QStringLiteral("fill"), n->fillColor().name() },
            { QStringLiteral("textColor"), n->textColor().name() },
            { QStringLiteral("outline"), n->outlineColor().name() },
            { QStringLiteral("outlineStyle"), int(n->outlineStyle()) },
            { QStringLiteral("font"), n->font().toString() },
            { QStringLiteral("alignment"), n->alignment() },
            { QStringLiteral("picture"), imageText(n->picture()) },
            { QStringLiteral("visible"), n->isVisible() },
            { QStringLiteral("selectable"), bool(n->flags() & QGraphicsItem::ItemIsSelectable) },
            { QStringLiteral("movable"), bool(n->flags() & QGraphicsItem::ItemIsMovable) },
            { QStringLiteral("settings"), settingsOf(*n) },
        });
    }
    QJsonArray links;
    for (FlowLink *l : chart.links()) {
        if (!l->from() || !l->to())
            continue;
        QJsonObject link {
            { QStringLiteral("from"), index.value(l->from()) },
            { QStringLiteral("to"), index.value(l->to()) },
            { QStringLiteral("key"), l->key() },
            { QStringLiteral("text"), l->text() },
            { QStringLiteral("color"), l->color().name() },
            { QStringLiteral("style"), l->lineStyle() },
            { QStringLiteral("arrow"), l->arrow() },
            { QStringLiteral("hidden"), l->isHidden() },
            { QStringLiteral("selectable"), l->isSelectable() },
            { QStringLiteral("settings"), settingsOf(*l) },
        };
        if (l->anchored())
            link.insert(QStringLiteral("anchors"),
                QJsonObject { { QStringLiteral("fromOffset"), pointOf(l->fromOffset()) },
                    { QStringLiteral("fromSide"), l->fromSide() },
                    { QStringLiteral("toOffset"), pointOf(l->toOffset()) }, { QStringLiteral("toSide"), l->toSide() },
                    { QStringLiteral("stub"), l->stub() } });
        links.append(link);
    }
    const QJsonObject root { { QStringLiteral("format"), Format }, { QStringLiteral("version"), Version },
        { QStringLiteral("background"), chart.backColor().name() }, { QStringLiteral("nodes"), nodes },
        { QStringLiteral("links"), links } };
    return SafeFileWriter::writeFile(path, QJsonDocument(root).toJson(QJsonDocument::Indented), error);
}

bool FlowChartFile::load(FlowChart &chart, const QString &path, QString *error)
{
    const SafeFileReader file = SafeFileReader::read(path);
    if (!file.ok()) {
        *error = file.reason();
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.bytes(), &parseError);
    const QJsonObject root = doc.object();
    if (doc.isNull() || root.value(QStringLiteral("format")).toString() != Format) {
        *error = QStringLiteral("%1 is not a flowchart file.").arg(path);
        return false;
    }
    if (root.value(QStringLiteral("version")).toInt() > Version) {
        *error = QStringLiteral("%1 was written by a newer version of the program.").arg(path);
        return false;
    }
    const QJsonArray nodes = root.value(QStringLiteral("nodes")).toArray();
    const QJsonArray links = root.value(QStringLiteral("links")).toArray();
    // Everything that could make building the diagram fail is checked before the
    // chart is touched: nodes and links share one key space in the control.
    QSet<QString> keys;
    keys.reserve(nodes.size() + links.size());
    for (const QJsonArray *list : { &nodes, &links }) {
        for (const QJsonValue &v : *list) {
            const QString key = v.toObject().value(QStringLiteral("key")).toString();
            if (key.isEmpty())
                continue;
            if (keys.contains(key)) {
                *error = QStringLiteral("%1 uses the key %2 twice.").arg(path, key);
                return false;
            }
            keys.insert(key);
        }
    }
    for (const QJsonValue &v : links) {
        const QJsonObject o = v.toObject();
        const int from = o.value(QStringLiteral("from")).toInt(-1), to = o.value(QStringLiteral("to")).toInt(-1);
        if (from < 0 || to < 0 || from >= nodes.size() || to >= nodes.size()) {
            *error = QStringLiteral("%1 has a link to a node it does not hold.").arg(path);
            return false;
        }
    }

    const bool redraw = chart.redraw();
    chart.setRedraw(false);
    chart.clear();
    chart.setBackColor(colorOf(root.value(QStringLiteral("background")), chart.backColor()));
    QList<FlowNode *> made;
    for (const QJsonValue &v : nodes) {
        const QJsonObject o = v.toObject();
        FlowNode *n
            = chart.addNode(o.value(QStringLiteral("left")).toDouble(), o.value(QStringLiteral("top")).toDouble(),
                o.value(QStringLiteral("width")).toDouble(), o.value(QStringLiteral("height")).toDouble());
        n->setKey(o.value(QStringLiteral("key")).toString());
        n->setText(o.value(QStringLiteral("text")).toString());
        n->setTag(o.value(QStringLiteral("tag")).toString());
        n->setTooltip(o.value(QStringLiteral("tooltip")).toString());
        n->setUserData(wholeNumberOf(o.value(QStringLiteral("userData"))));
        n->setShape(FlowNode::Shape(qBound(0, o.value(QStringLiteral("shape")).toInt(), int(FlowNode::LastShape))));
        n->setFillColor(colorOf(o.value(QStringLiteral("fill")), Qt::white));
        n->setTextColor(colorOf(o.value(QStringLiteral("textColor")), Qt::black));
        n->setOutlineColor(colorOf(o.value(QStringLiteral("outline")), Qt::black));
        n->setOutlineStyle(Qt::PenStyle(qBound(0, o.value(QStringLiteral("outlineStyle")).toInt(1), 5)));
        QFont f = n->font();
        if (f.fromString(o.value(QStringLiteral("font")).toString()))
            n->setFont(f);
        n->setAlignment(o.value(QStringLiteral("alignment")).toInt(Qt::AlignCenter));
        n->setPicture(imageOf(o.value(QStringLiteral("picture")).toString()));
        n->setVisible(o.value(QStringLiteral("visible")).toBool(true));
        n->setFlag(QGraphicsItem::ItemIsSelectable, o.value(QStringLiteral("selectable")).toBool(true));
        n->setFlag(QGraphicsItem::ItemIsMovable, o.value(QStringLiteral("movable")).toBool(true));
        applySettings(*n, o.value(QStringLiteral("settings")));
        made << n;
    }
    for (const QJsonValue &v : links) {
        const QJsonObject o = v.toObject();
        FlowLink *l
            = made[o.value(QStringLiteral("from")).toInt()]->addLink(made[o.value(QStringLiteral("to")).toInt()]);
        if (!l)
            continue;
        l->setKey(o.value(QStringLiteral("key")).toString());
        l->setText(o.value(QStringLiteral("text")).toString());
        l->setColor(colorOf(o.value(QStringLiteral("color")), Qt::black));
        l->setLineStyle(o.value(QStringLiteral("style")).toInt());
        l->setArrow(o.value(QStringLiteral("arrow")).toBool(true));
        l->setHidden(o.value(QStringLiteral("hidden")).toBool());
        l->setSelectable(o.value(QStringLiteral("selectable")).toBool(true));
        applySettings(*l, o.value(QStringLiteral("settings")));
        const QJsonObject anchors = o.value(QStringLiteral("anchors")).toObject();
        if (!anchors.isEmpty())
            l->setAnchors(pointFrom(anchors.value(QStringLiteral("fromOffset"))),
                qBound(0, anchors.value(QStringLiteral("fromSide")).toInt(), 3),
                pointFrom(anchors.value(QStringLiteral("toOffset"))),
                qBound(0, anchors.value(QStringLiteral("toSide")).toInt(), 3),
                anchors.value(QStringLiteral("stub")).toDouble());
    }
    chart.setRedraw(redraw);
    return true;
}
