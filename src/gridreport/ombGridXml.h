#pragma once
#include <QString>
#include <QVariant>
#include <pugixml.hpp>

// How the model's values travel as element text, shared by the five classes;
// every class offers nodeText as its GetNodeText.
namespace ombgridreport::detail::ombGridXml {

// Parse options for report documents and elements: whitespace-only text of a
// value element (a caption of blanks) is kept, indentation between elements is
// not; line ends inside values are kept as written.
unsigned parseOptions();

// The text of the first node that a relative XPath expression (a child's name,
// or "@" and an attribute's name) selects under parent; empty when it selects
// nothing or anything fails.
QString nodeText(const pugi::xml_node &parent, const QString &childName);

// Writers: append a child element holding the value.
void appendText(pugi::xml_node &parent, const char *name, const QString &value);
void appendLong(pugi::xml_node &parent, const char *name, qint32 value);
void appendBool(pugi::xml_node &parent, const char *name, bool value);
void appendSingle(pugi::xml_node &parent, const char *name, float value);
// A value's text form: numbers in the C locale, dates in ISO form, Booleans as
// "True"/"False"; NULL, Empty and objects without a text form as empty text.
QString variantText(const QVariant &value);

// Conversions of element text, failing as VB's do: type mismatch (13) for text
// that is empty or no number, overflow (6) for a number outside the type.
qint32 toLong(const QString &text, const QString &where);
qint16 toInteger(const QString &text, const QString &where);
bool toBool(const QString &text, const QString &where);
// Reads the C locale form that this library writes and also a decimal comma,
// as files written under another locale hold.
float toSingle(const QString &text, const QString &where);

// Reads one element's values with the conversions above, naming the element
// and value in the failure.
class Reader
{
public:
    Reader(const pugi::xml_node &node, const char *elementName)
        : m_node(node)
        , m_element(elementName)
    {
    }
    QString text(const char *name) const { return nodeText(m_node, QString::fromLatin1(name)); }
    qint32 toLong(const char *name) const { return ombGridXml::toLong(text(name), where(name)); }
    qint16 toInteger(const char *name) const { return ombGridXml::toInteger(text(name), where(name)); }
    bool toBool(const char *name) const { return ombGridXml::toBool(text(name), where(name)); }
    float toSingle(const char *name) const { return ombGridXml::toSingle(text(name), where(name)); }
    bool has(const char *name) const { return bool(m_node.child(name)); }

private:
    QString where(const char *name) const
    {
        return QStringLiteral("%1/%2").arg(QLatin1String(m_element), QLatin1String(name));
    }
    pugi::xml_node m_node;
    const char *m_element;
};

// The XML text of the element that build() creates in a document of its own.
template <class Build> QString elementText(Build build)
{
    pugi::xml_document doc;
    build(static_cast<pugi::xml_node &>(doc));
    struct Writer : pugi::xml_writer
    {
        QByteArray out;
        void write(const void *data, size_t size) override
        {
            out.append(static_cast<const char *>(data), qsizetype(size));
        }
    } w;
    doc.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return QString::fromUtf8(w.out);
}

// Parses text as a document and hands its root element to load(); text that is
// not well-formed, or has no root element, leaves everything as it was.
template <class Load> bool loadElementText(const QString &text, Load load)
{
    pugi::xml_document doc;
    const QByteArray utf8 = text.toUtf8();
    if (!doc.load_buffer(utf8.constData(), size_t(utf8.size()), parseOptions(), pugi::encoding_utf8))
        return false;
    const pugi::xml_node root = doc.document_element();
    if (!root)
        return false;
    load(root);
    return true;
}

} // namespace ombgridreport::detail::ombGridXml
