/*
 * Builds the editor assist from two XML files in one folder. load reads the grammar file and hands
 * its document to SetUpEditor, which collects the <Keyword>, <Op> and <Scope> texts into a
 * case-insensitive language, registers it as "SQL2" in a globals object it owns, and records a
 * reason when it cannot. It then reads the help file into a list of ombSyntax entries, snippets
 * first and functions after, and gathers their distinct classes. A grammar problem only sets
 * grammarError and leaves EditorState at 0, while a help problem throws out of the constructor.
 * The lookups scan that list in file order, so the first exact match wins.
 */
#include "ombEditorCls.h"

#include "CodeEditorGlobals.h"
#include "CodeEditorLanguage.h"
#include "CodeList.h"
#include <ombRuntime/OmbError.h>
#include <ombRuntime/SafeFileReader.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <pugixml.hpp>

namespace {
QString fromUtf8(const char *s)
{
    return QString::fromUtf8(s);
}

bool isText(const pugi::xml_node &node)
{
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// Walks the subtree through parent links rather than by recursion, so that
// elements nested to any depth cannot exhaust the stack.
void appendText(const pugi::xml_node &node, QString &out)
{
    // A text node passed in directly gives its own value and has no children to walk.
    if (isText(node)) {
        out += fromUtf8(node.value());
        return;
    }
    pugi::xml_node n = node.first_child();
    while (n) {
        if (isText(n)) {
            out += fromUtf8(n.value());
        } else if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        // Climbs until some node has a next sibling, and stops at the start node. For
        // <a><b>x</b>y</a> from a: enter b, append x; x has no sibling, so climb to b; go on to y
        // and append it; y has no sibling, so climb to a and stop, giving "xy".
        while (n != node && !n.next_sibling())
            n = n.parent();
        if (n == node)
            break;
        n = n.next_sibling();
    }
}

// The node's text as an XML DOM reports it: the text of the node and all its descendants.
QString textContent(const pugi::xml_node &node)
{
    QString out;
    // A null node, as a missing child lookup returns, gives an empty string.
    if (node)
        appendText(node, out);
    return out;
}

// why must not be null: it is written on every failure. On failure doc is empty, whatever the
// parser left in it.
bool loadXml(const QString &path, pugi::xml_document &doc, QString *why)
{
    const SafeFileReader file = SafeFileReader::read(path);
    if (!file.ok()) {
        *why = file.reason();
        return false;
    }
    const QByteArray &data = file.bytes();
    const pugi::xml_parse_result r = doc.load_buffer(data.constData(), static_cast<size_t>(data.size()));
    if (r)
        return true;
    const qsizetype offset = std::clamp<qsizetype>(r.offset, 0, data.size());
    const QByteArray before = data.left(offset);
    const qsizetype line = before.count('\n') + 1;
    const qsizetype column = offset - (before.lastIndexOf('\n') + 1) + 1;
    *why = QCoreApplication::translate("ombEditorCls", "%1 at line %2, column %3")
               .arg(fromUtf8(r.description()))
               .arg(line)
               .arg(column);
    // load passes the document to SetUpEditor even after a failed read, so no partly parsed
    // grammar must remain in it.
    doc.reset();
    return false;
}

// A short label for a node in error messages: its tag, up to 30 characters of its trimmed text, or
// pugixml's node type number.
QString describeNode(const pugi::xml_node &node)
{
    switch (node.type()) {
    case pugi::node_element:
        return QStringLiteral("<%1>").arg(fromUtf8(node.name()));
    case pugi::node_pcdata:
    case pugi::node_cdata:
        return QStringLiteral("text \"%1\"").arg(fromUtf8(node.value()).trimmed().left(30));
    default:
        return QStringLiteral("a node of type %1").arg(static_cast<int>(node.type()));
    }
}
} // namespace

ombEditorCls::ombEditorCls()
{
    load(QCoreApplication::applicationDirPath());
}

ombEditorCls::ombEditorCls(const QString &folder)
{
    load(folder);
}

ombEditorCls::~ombEditorCls() = default;

// SetUpEditor runs even when the grammar file could not be read. The empty document then makes it
// fail, and the read error replaces its reason. A file that was read but cannot be used gets
// SetUpEditor's reason prefixed with the path. The help file is read last, and its exception is
// not caught here.
void ombEditorCls::load(const QString &folder)
{
    const QDir dir(folder);
    pugi::xml_document xdoc;
    QString why;
    const QString grammarPath = dir.filePath(QLatin1String(GrammarFileName));
    const bool grammarRead = loadXml(grammarPath, xdoc, &why);
    if (SetUpEditor(xdoc)) {
        m_editorState = 1;
    } else if (!grammarRead) {
        m_grammarError
            = QCoreApplication::translate("ombEditorCls", "The editor grammar file \"%1\" cannot be read: %2")
                  .arg(QDir::toNativeSeparators(grammarPath), why);
    } else {
        m_grammarError = QCoreApplication::translate("ombEditorCls", "The editor grammar file \"%1\": %2")
                             .arg(QDir::toNativeSeparators(grammarPath), m_grammarError);
    }
    readHelp(dir.filePath(QLatin1String(HelpFileName)));
    // Classes are gathered once all entries exist, so "Skeleton" from the snippets comes first,
    // then the function classes in file order.
    for (const ombSyntax &s : std::as_const(m_items))
        AddUniqueClass(s.Class());
}

// Expects an <Ombrix> root holding a <SynHelp> list of snippets, each an element whose first
// attribute is its caption and whose text is its body. An optional <Scalars> list of functions
// follows; without it there are no functions.
void ombEditorCls::readHelp(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    // fail throws, so each failed check below ends the read and the construction.
    auto fail = [&](const QString &why) {
        throw OmbError(ErrHelpFile, QStringLiteral("ombEditorCls"),
            QCoreApplication::translate("ombEditorCls", "The editor help file \"%1\" cannot be used: %2")
                .arg(shown, why));
    };
    pugi::xml_document xdoc;
    QString why;
    if (!loadXml(path, xdoc, &why))
        fail(why);
    const pugi::xml_node root = xdoc.child("Ombrix");
    if (!root)
        fail(QCoreApplication::translate("ombEditorCls", "it has no root element <Ombrix>"));
    const pugi::xml_node synHelp = root.child("SynHelp");
    if (!synHelp)
        fail(QCoreApplication::translate("ombEditorCls", "it has no <SynHelp> element under <Ombrix>"));

    // n counts every child node pugixml keeps under <SynHelp>, so the message gives the snippet's
    // 1-based position.
    int n = 0;
    for (const pugi::xml_node &child : synHelp.children()) {
        ++n;
        if (child.type() != pugi::node_element || !child.first_attribute())
            fail(QCoreApplication::translate(
                "ombEditorCls", "snippet %1 under <SynHelp> (%2) is not an element with a caption attribute")
                     .arg(n)
                     .arg(describeNode(child)));
        ombSyntax s;
        // A snippet's Args is -1, which sets it apart from functions, whose Args defaults to 0.
        s.setArgs(-1);
        s.setClass(QStringLiteral("Skeleton"));
        s.setElementType(ombSyntax::ElementSnippet);
        // The body is all the descendant text, trimmed, so markup inside a snippet drops its tags
        // but keeps its text.
        s.setReplacementText(textContent(child).trimmed());
        s.setToolTip(fromUtf8(child.first_attribute().value()).trimmed());
        m_items.append(s);
    }

    // Entries of the function list keep whatever part they do have: a missing
    // attribute or child leaves that member at its default.
    const pugi::xml_node scalars = root.child("Scalars");
    for (const pugi::xml_node &child : scalars.children()) {
        ombSyntax s;
        s.setElementType(ombSyntax::ElementFunction);
        // A child that is not an element still adds a function entry, with every member at its
        // default.
        if (child.type() == pugi::node_element) {
            const pugi::xml_attribute name = child.first_attribute();
            if (name) {
                s.setReplacementText(fromUtf8(name.value()).trimmed());
                bool ok = false;
                // The second attribute is the argument count. When it is missing or not a number,
                // toInt fails and Args stays at 0.
                const int args = fromUtf8(name.next_attribute().value()).trimmed().toInt(&ok);
                if (ok)
                    s.setArgs(args);
            }
            // The children are taken by position: class, prototype (shown as the tip), help text.
            // A missing one reads as empty.
            const pugi::xml_node first = child.first_child();
            const pugi::xml_node second = first.next_sibling();
            const pugi::xml_node third = second.next_sibling();
            s.setClass(textContent(first).trimmed());
            s.setToolTip(textContent(second).trimmed());
            s.setHelpText(textContent(third).trimmed());
        }
        m_items.append(s);
    }
}

// Returns at the first problem with m_grammarError set and m_globals unchanged, so only a complete
// language replaces the registered one.
bool ombEditorCls::SetUpEditor(const pugi::xml_document &xdoc)
{
    auto fail = [this](const QString &why) {
        m_grammarError = why;
        return false;
    };
    QStringList keywords;
    QStringList operators;
    QStringList openers;
    QStringList closers;
    // "//" finds these elements at any depth, in document order.
    for (const pugi::xpath_node &k : xdoc.select_nodes("//Keyword"))
        keywords.append(textContent(k.node()));
    for (const pugi::xpath_node &o : xdoc.select_nodes("//Op"))
        operators.append(textContent(o.node()));
    for (const pugi::xpath_node &sc : xdoc.select_nodes("//Scope")) {
        const pugi::xml_node first = sc.node().first_child();
        const pugi::xml_node second = first.next_sibling();
        // Each <Scope> gives an opener and a closer by its first two child nodes, so the two lists
        // stay aligned by index.
        if (!first || !second)
            return fail(QCoreApplication::translate("ombEditorCls", "a <Scope> element needs two child nodes"));
        openers.append(textContent(first));
        closers.append(textContent(second));
    }
    if (keywords.isEmpty())
        return fail(QCoreApplication::translate("ombEditorCls", "it has no <Keyword> element"));
    if (operators.isEmpty())
        return fail(QCoreApplication::translate("ombEditorCls", "it has no <Op> element"));
    if (openers.isEmpty())
        return fail(QCoreApplication::translate("ombEditorCls", "it has no <Scope> element"));

    // Every list goes to the language as one string with its items separated by a line feed.
    const QChar lf(10);
    CodeEditorLanguage lang;
    lang.setStyle(0);
    lang.setKeywords(keywords.join(lf));
    lang.setOperators(operators.join(lf));
    lang.setScopeOpeners(openers.join(lf));
    lang.setScopeClosers(closers.join(lf));
    lang.setSingleLineComment(QStringLiteral("--"));
    lang.setBlockComment(QStringLiteral("/*"), QStringLiteral("*/"));
    lang.setCaseSensitive(false);
    // Strings are delimited by a single quote, given as opener and closer joined by the same line
    // feed.
    lang.setStringDelimiters(QStringLiteral("'") + lf + QStringLiteral("'"));
    lang.setTerminator(QStringLiteral(";"));

    auto globals = std::make_unique<CodeEditorGlobals>();
    // The language is registered in a new globals object first, so m_globals is swapped only after
    // registration is done.
    globals->registerLanguage(QStringLiteral("SQL2"), lang);
    m_globals = std::move(globals);
    m_grammarError.clear();
    return true;
}

void ombEditorCls::AddUniqueClass(const QString &name)
{
    // Case-insensitive test: "Date" arriving after "DATE" is dropped and "DATE" is kept.
    if (!m_classes.contains(name, Qt::CaseInsensitive))
        m_classes.append(name);
}

// Compares exactly, unlike AddUniqueClass, so the class kept as "DATE" matches no entry filed as
// "Date".
QStringList ombEditorCls::ItemsInClass(const QString &vClass) const
{
    QStringList out;
    for (const ombSyntax &s : m_items)
        if (s.Class() == vClass)
            out.append(s.ToolTip());
    return out;
}

QString ombEditorCls::GetReplaceMentText(const QString &caption) const
{
    for (const ombSyntax &s : m_items)
        if (s.ToolTip() == caption)
            return s.ReplacementText();
    return {};
}

void ombEditorCls::PopulateCodelist(CodeList *ListCtrl) const
{
    if (!ListCtrl)
        return;
    for (const ombSyntax &s : m_items) {
        // Snippets are listed by caption and functions by name: the texts that GetReplaceMentText
        // and GetCurrentTip take as keys.
        const QString text = s.ElementType() == ombSyntax::ElementSnippet ? s.ToolTip() : s.ReplacementText();
        ListCtrl->addItem(text, s.ElementType(), s.ElementType());
    }
}

QString ombEditorCls::GetCurrentTip(const QString &functionName) const
{
    for (const ombSyntax &s : m_items)
        if (s.ReplacementText() == functionName)
            return s.ToolTip();
    return {};
}
