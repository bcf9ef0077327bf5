/*
 * Edits the look and data of one flowchart node in a tabbed modal dialog. The constructor builds
 * the Styles, Colors, Data, Font and Picture tabs, then read takes a Values snapshot of the node
 * and load copies it into the widgets. While the dialog is open, the widgets alone hold the edits:
 * colours in the swatch labels' palettes, the font in the sample label and the picture in m_image.
 * On Ok, values gathers them back, a key already used elsewhere in the chart is refused, and write
 * applies the rest before applied reports the outcome.
 */
#include "frmPropNode.h"

#include "FlowChart.h"
#include "FlowNode.h"
#include "NodeLook.h"

#include <ombRuntime/SafeFileReader.h>
#include <ombRuntime/UserPrompt.h>
#include <ombRuntime/WinColor.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The order fixes the check boxes in m_flags, and load and values index them by the same
// positions.
const char *const FlagNames[]
    = { "Transparent", "Hidden", "Selectable", "Logical", "Moveable", "Sizeable", "XScrollable", "YScrollable" };

// There are 46 names in combo order, and the constructor's loop bound must match that count.
const char *const ShapeNames[] = { "Ellipse", "Rectangle", "RoundRect", "Losange", "NorthTriangle", "SouthTriangle",
    "EastTriangle", "WestTriangle", "Hexagon", "RectEdgeBump", "RectEdgeEtched", "RectEdgeRaised", "RectEdgeSunken",
    "TriangleRectangle", "Pentagon", "Octogon", "Process", "AlternateProcess", "Decision", "Data", "PredefinedProcess",
    "InternalStorage", "Document", "MultiDocument", "Termination", "Preparation", "ManualInput", "ManualOperation",
    "Connector", "OffPageConnection", "Card", "PunchedTape", "SummingJunction", "Or", "Collate", "Sort", "Extract",
    "Merge", "StoredData", "Delay", "SequentialAccessStorage", "MagneticDisk", "DirectAccessStorage", "Display",
    "Transport", "Process (Iso 9000)" };

QComboBox *combo(const QString &name, const QStringList &items, QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems(items);
    return c;
}

// VB's Str of a number: a blank before a number of zero or more.
QString vbStr(qint64 n)
{
    // Example: 5 gives " 5" and -3 gives "-3"; val skips the leading blank when the text is read
    // back.
    return n >= 0 ? QLatin1Char(' ') + QString::number(n) : QString::number(n);
}

} // namespace

double frmPropNode::val(const QString &text)
{
    // Reads the leading number after any blanks and ignores what follows; text with no number
    // gives 0. Examples: " 42abc" gives 42, "1.5e3x" gives 1500, "1e" gives 1 because the exponent
    // group is optional, and "abc" gives 0.
    static const QRegularExpression re(QStringLiteral("^\\s*([-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?)"));
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : 0;
}

frmPropNode::frmPropNode(FlowNode *node, QWidget *parent)
    : QDialog(parent)
    , m_node(node)
    , m_tabs(new QTabWidget(this))
{
    setObjectName(QStringLiteral("frmPropNode"));
    setWindowTitle(tr("Node Properties"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_tabs->setObjectName(QStringLiteral("SSTab1"));

    auto *styles = new QWidget(m_tabs);
    QStringList shapes;
    // A combo position is not the shape code. The item text shows the code from shapeCodeAt, and
    // load and values map between the two.
    for (int i = 0; i < 46; ++i)
        shapes << QStringLiteral("%1 - %2").arg(shapeCodeAt(i)).arg(QString::fromLatin1(ShapeNames[i]));
    m_shape = combo(QStringLiteral("ComboShape"), shapes, styles);
    // For orientation, alignment, autosize, draw style and picture position, the item position is
    // the stored code, so these lists must stay in code order.
    m_orientation = combo(QStringLiteral("ComboOrientation"),
        { QStringLiteral("0°"), QStringLiteral("90°"), QStringLiteral("180°"), QStringLiteral("270°") }, styles);
    m_alignment = combo(QStringLiteral("ComboAlignment"),
        { "0 - Left Justify - TOP", "1 - Left Justify - MIDDLE", "2 - Left Justify - BOTTOM", "3 - Right Justify - TOP",
            "4 - Right Justify - MIDDLE", "5 - Right Justify - BOTTOM", "6 - Center - TOP", "7 - Center - MIDDLE",
            "8 - Center - BOTTOM" },
        styles);
    m_autoSize = combo(QStringLiteral("ComboAutoSize"),
        { "0 - None", "1 - Adjust Picture Size to Node", "2 - Adjust Node Size to Picture",
            "3 - Adjust Node Size to Text" },
        styles);
    m_drawStyle = combo(QStringLiteral("ComboDrawStyle"),
        { "0 - Solid", "1 - Dash ", "2 - Dot", "3 - Dash-Dot", "4 - Dash-Dot-Dot", "5 - Transparent",
            "6 - Inside Solid" },
        styles);
    m_picturePosition = combo(QStringLiteral("ComboPicturePosition"),
        { "0 - Left - TOP", "1 - Left - MIDDLE", "2 - Left - BOTTOM", "3 - Right - TOP", "4 - Right - MIDDLE",
            "5 - Right - BOTTOM", "6 - Center - TOP", "7 - Center - MIDDLE", "8 - Center - BOTTOM",
            "9 - Relative to text" },
        styles);
    m_drawWidth = new QLineEdit(styles);
    m_drawWidth->setObjectName(QStringLiteral("TextDrawWidth"));
    auto *styleForm = new QFormLayout;
    styleForm->addRow(tr("Shape"), m_shape);
    styleForm->addRow(tr("ShapeOrientation"), m_orientation);
    styleForm->addRow(tr("Alignment"), m_alignment);
    styleForm->addRow(tr("AutoSize"), m_autoSize);
    styleForm->addRow(tr("DrawStyle"), m_drawStyle);
    styleForm->addRow(tr("PicturePosition"), m_picturePosition);
    styleForm->addRow(tr("DrawWidth"), m_drawWidth);
    auto *flagGrid = new QGridLayout;
    int i = 0;
    // Four check boxes per grid row, in FlagNames order.
    for (const char *f : FlagNames) {
        auto *c = new QCheckBox(QString::fromLatin1(f), styles);
        c->setObjectName(QStringLiteral("chk") + QString::fromLatin1(f));
        m_flags << c;
        flagGrid->addWidget(c, i / 4, i % 4);
        ++i;
    }
    auto *styleBox = new QVBoxLayout(styles);
    styleBox->addLayout(styleForm);
    styleBox->addLayout(flagGrid);
    m_tabs->addTab(styles, tr("Styles"));

    auto *colors = new QWidget(m_tabs);
    auto *colorGrid = new QGridLayout(colors);
    // Each swatch label shows its colour through the Window palette entry. Its button calls
    // chooseColor on that label, which is captured by value so the connection outlives this
    // lambda.
    const auto swatchRow = [&](const char *name, const QString &caption, const char *button, int row) {
        auto *s = new QLabel(colors);
        s->setObjectName(QString::fromLatin1(name));
        s->setAutoFillBackground(true);
        s->setMinimumSize(60, 20);
        s->setFrameShape(QFrame::Box);
        auto *b = new QPushButton(caption, colors);
        b->setObjectName(QString::fromLatin1(button));
        colorGrid->addWidget(s, row, 0);
        colorGrid->addWidget(b, row, 1);
        connect(b, &QPushButton::clicked, this, [this, s] { chooseColor(s); });
        return s;
    };
    m_fill = swatchRow("LabelFillColor", tr("Fill Color..."), "cmdFillColor", 0);
    m_draw = swatchRow("LabelDrawColor", tr("Draw Color..."), "cmdDrawColor", 1);
    m_fore = swatchRow("LabelForeColor", tr("Fore Color..."), "cmdForeColor", 2);
    m_tabs->addTab(colors, tr("Colors"));

    auto *dataTab = new QWidget(m_tabs);
    m_text = new QPlainTextEdit(dataTab);
    m_text->setObjectName(QStringLiteral("Text1"));
    m_tag = new QLineEdit(dataTab);
    m_tag->setObjectName(QStringLiteral("Text2"));
    m_key = new QLineEdit(dataTab);
    m_key->setObjectName(QStringLiteral("Text4"));
    m_tooltip = new QLineEdit(dataTab);
    m_tooltip->setObjectName(QStringLiteral("Text5"));
    m_userData = new QLineEdit(dataTab);
    m_userData->setObjectName(QStringLiteral("Text3"));
    m_marked = new QCheckBox(tr("Marked"), dataTab);
    m_marked->setObjectName(QStringLiteral("chkMarked"));
    auto *dataForm = new QFormLayout(dataTab);
    dataForm->addRow(tr("Text"), m_text);
    dataForm->addRow(tr("Tag"), m_tag);
    dataForm->addRow(tr("Key"), m_key);
    dataForm->addRow(tr("Tooltip"), m_tooltip);
    dataForm->addRow(tr("UserData"), m_userData);
    dataForm->addRow(QString(), m_marked);
    m_tabs->addTab(dataTab, tr("Data"));

    auto *fontTab = new QWidget(m_tabs);
    m_fontSample = new QLabel(tr("Test Font"), fontTab);
    m_fontSample->setObjectName(QStringLiteral("LabelFont"));
    auto *fontButton = new QPushButton(tr("Font..."), fontTab);
    fontButton->setObjectName(QStringLiteral("cmdFont"));
    auto *fontBox = new QVBoxLayout(fontTab);
    fontBox->addWidget(m_fontSample);
    fontBox->addWidget(fontButton);
    fontBox->addStretch();
    m_tabs->addTab(fontTab, tr("Font"));

    auto *pictureTab = new QWidget(m_tabs);
    m_picture = new QLabel(pictureTab);
    m_picture->setObjectName(QStringLiteral("Picture1"));
    m_picture->setMinimumSize(120, 80);
    m_picture->setFrameShape(QFrame::Box);
    auto *pictureButton = new QPushButton(tr("Picture..."), pictureTab);
    pictureButton->setObjectName(QStringLiteral("cmdPicture"));
    auto *pictureBox = new QVBoxLayout(pictureTab);
    pictureBox->addWidget(m_picture);
    pictureBox->addWidget(pictureButton);
    m_tabs->addTab(pictureTab, tr("Picture"));

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *okButton = buttons->addButton(tr("Ok"), QDialogButtonBox::AcceptRole);
    okButton->setObjectName(QStringLiteral("Command1"));
    okButton->setDefault(true);
    QPushButton *cancelButton = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    cancelButton->setObjectName(QStringLiteral("Command2"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);

    connect(fontButton, &QPushButton::clicked, this, &frmPropNode::chooseFont);
    connect(pictureButton, &QPushButton::clicked, this, &frmPropNode::choosePicture);
    connect(okButton, &QPushButton::clicked, this, &frmPropNode::ok);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // Without a node the widgets keep their empty defaults, and ok refuses to apply.
    if (m_node)
        load(read(*m_node));
    m_tabs->setCurrentIndex(0);
}

void frmPropNode::setSwatch(QLabel *swatch, quint32 winColor)
{
    // The palette is the only store of the chosen colour until values reads it back as a Windows
    // color number.
    QPalette p = swatch->palette();
    p.setColor(QPalette::Window, omb::fromWinColor(winColor));
    swatch->setPalette(p);
}

quint32 frmPropNode::swatchColor(const QLabel *swatch)
{
    return omb::toWinColor(swatch->palette().color(QPalette::Window));
}

frmPropNode::Values frmPropNode::read(const FlowNode &node)
{
    Values v;
    v.shape = NodeLook::shapeCode(node);
    // Settings missing from the node fall back to 0, and the draw width to 1. Colours become
    // Windows color numbers, the form the swatches and write share.
    v.orientation = NodeLook::setting(node, "ShapeOrientation", 0).toInt();
    v.alignment = NodeLook::alignmentCode(node);
    v.autoSize = NodeLook::setting(node, "AutoSize", 0).toInt();
    v.drawStyle = NodeLook::drawStyleCode(node);
    v.picturePosition = NodeLook::setting(node, "PicturePosition", 0).toInt();
    v.drawWidth = NodeLook::setting(node, "DrawWidth", 1).toDouble();
    v.transparent = NodeLook::flag(node, "Transparent");
    v.hidden = NodeLook::flag(node, "Hidden");
    v.selectable = NodeLook::flag(node, "Selectable");
    v.logical = NodeLook::flag(node, "Logical");
    v.moveable = NodeLook::flag(node, "Moveable");
    v.sizeable = NodeLook::flag(node, "Sizeable");
    v.xScrollable = NodeLook::flag(node, "XScrollable");
    v.yScrollable = NodeLook::flag(node, "YScrollable");
    v.marked = NodeLook::flag(node, "Marked");
    v.fillColor = omb::toWinColor(node.fillColor());
    v.drawColor = omb::toWinColor(node.outlineColor());
    v.foreColor = omb::toWinColor(node.textColor());
    v.text = node.text();
    v.tag = node.tag();
    v.key = node.key();
    v.toolTip = node.tooltip();
    v.userData = node.userData();
    v.font = node.font();
    v.picture = node.picture();
    return v;
}

void frmPropNode::write(FlowNode &node, const Values &v)
{
    // The key is set only when it differs, and only after the outline and text colours, text, tag
    // and user data. If setKey throws, those are already on the node and nothing after the key is
    // written.
    node.setOutlineColor(omb::fromWinColor(v.drawColor));
    node.setTextColor(omb::fromWinColor(v.foreColor));
    node.setText(v.text);
    node.setTag(v.tag);
    node.setUserData(v.userData);
    if (v.key != node.key())
        node.setKey(v.key);
    node.setTooltip(v.toolTip);
    NodeLook::setDrawStyleCode(node, v.drawStyle);
    NodeLook::setSetting(node, "DrawWidth", v.drawWidth);
    NodeLook::setFlag(node, "Hidden", v.hidden);
    NodeLook::setFlag(node, "Selectable", v.selectable);
    NodeLook::setFlag(node, "Transparent", v.transparent);
    NodeLook::setFlag(node, "Marked", v.marked);
    NodeLook::setFlag(node, "Logical", v.logical);
    NodeLook::setFlag(node, "Moveable", v.moveable);
    NodeLook::setFlag(node, "Sizeable", v.sizeable);
    NodeLook::setFlag(node, "XScrollable", v.xScrollable);
    NodeLook::setFlag(node, "YScrollable", v.yScrollable);
    NodeLook::setShapeCode(node, v.shape);
    NodeLook::setSetting(node, "ShapeOrientation", v.orientation);
    NodeLook::setAlignmentCode(node, v.alignment);
    NodeLook::setSetting(node, "AutoSize", v.autoSize);
    NodeLook::setSetting(node, "PicturePosition", v.picturePosition);
    node.setFillColor(omb::fromWinColor(v.fillColor));
    node.setFont(v.font);
    node.setPicture(v.picture);
}

void frmPropNode::load(const Values &v)
{
    m_text->setPlainText(v.text);
    m_tag->setText(v.tag);
    m_key->setText(v.key);
    m_tooltip->setText(v.toolTip);
    // User data of zero or more is shown with vbStr's leading blank; val reads past it.
    m_userData->setText(vbStr(v.userData));
    m_drawWidth->setText(QString::number(v.drawWidth));
    m_drawStyle->setCurrentIndex(v.drawStyle);
    m_orientation->setCurrentIndex(v.orientation);
    m_alignment->setCurrentIndex(v.alignment);
    m_autoSize->setCurrentIndex(v.autoSize);
    m_picturePosition->setCurrentIndex(v.picturePosition);
    // shapePosition finds the combo item for the node's shape code.
    m_shape->setCurrentIndex(shapePosition(v.shape));
    setSwatch(m_draw, v.drawColor);
    setSwatch(m_fore, v.foreColor);
    setSwatch(m_fill, v.fillColor);
    // Same order as FlagNames and m_flags; Marked has its own check box on the Data tab.
    const bool flags[]
        = { v.transparent, v.hidden, v.selectable, v.logical, v.moveable, v.sizeable, v.xScrollable, v.yScrollable };
    for (int i = 0; i < m_flags.size(); ++i)
        m_flags[i]->setChecked(flags[i]);
    m_marked->setChecked(v.marked);
    m_fontSample->setFont(v.font);
    // The image is kept so that values can hand it back unchanged when no new file is chosen.
    m_image = v.picture;
    m_picture->setPixmap(QPixmap::fromImage(m_image));
}

frmPropNode::Values frmPropNode::values() const
{
    Values v;
    v.drawColor = swatchColor(m_draw);
    v.foreColor = swatchColor(m_fore);
    v.fillColor = swatchColor(m_fill);
    v.text = m_text->toPlainText();
    v.tag = m_tag->text();
    // val reads the leading number and the cast cuts the fraction toward zero: "12.9" gives 12,
    // "-3.7" gives -3, and text with no number gives 0.
    v.userData = qint64(val(m_userData->text()));
    v.key = m_key->text();
    v.toolTip = m_tooltip->text();
    v.drawStyle = m_drawStyle->currentIndex();
    // A draw width that is not a number becomes 0.
    v.drawWidth = val(m_drawWidth->text());
    v.transparent = m_flags[0]->isChecked();
    v.hidden = m_flags[1]->isChecked();
    v.selectable = m_flags[2]->isChecked();
    v.logical = m_flags[3]->isChecked();
    v.moveable = m_flags[4]->isChecked();
    v.sizeable = m_flags[5]->isChecked();
    v.xScrollable = m_flags[6]->isChecked();
    v.yScrollable = m_flags[7]->isChecked();
    v.marked = m_marked->isChecked();
    // The combo position is turned back into a shape code; the other combos store their position
    // as it is.
    v.shape = shapeCodeAt(m_shape->currentIndex());
    v.orientation = m_orientation->currentIndex();
    v.alignment = m_alignment->currentIndex();
    v.autoSize = m_autoSize->currentIndex();
    v.picturePosition = m_picturePosition->currentIndex();
    // The chosen font is the sample label's font, set by load or chooseFont.
    v.font = m_fontSample->font();
    v.picture = m_image;
    return v;
}

int frmPropNode::Display(int tab)
{
    // Shows the given tab, then runs modally. The result is Accepted when ok accepts, and Rejected
    // on cancel or when there is no node.
    m_tabs->setCurrentIndex(tab);
    return exec();
}

void frmPropNode::chooseColor(QLabel *swatch)
{
    // The colour dialog opens on the swatch's colour; a cancel returns an invalid colour, and the
    // swatch keeps its own.
    const QColor c = QColorDialog::getColor(omb::fromWinColor(swatchColor(swatch)), this);
    if (c.isValid())
        setSwatch(swatch, omb::toWinColor(c));
}

void frmPropNode::chooseFont()
{
    bool ok = false;
    // The sample font changes only when the font dialog is confirmed.
    const QFont f = QFontDialog::getFont(&ok, m_fontSample->font(), this);
    if (ok)
        m_fontSample->setFont(f);
}

void frmPropNode::choosePicture()
{
    UserPrompt::FileDialogSpec spec;
    spec.title = tr("Select a picture...");
    spec.filter = QStringLiteral("Bmp Files(*.BMP)|*.bmp|Wmf Files(*.WMF)|*.wmf|Emf Files(*.EMF)|*.emf|Ico "
                                 "Files(*.ICO)|*.ico|Pictures|*.png;*.jpg;*.jpeg;*.gif|All Files(*.*)|*.*");
    // The last path chosen is offered again.
    spec.fileName = m_pictureFile;
    const std::optional<QString> path = UserPrompt::current().openFile(spec);
    // A cancel keeps the picture shown.
    if (!path)
        return;
    // The path is remembered even when reading it fails below.
    m_pictureFile = *path;
    QImage image;
    // An empty path leaves image null, so Ok then clears the node's picture.
    if (!path->isEmpty()) {
        // The file is read whole, and QImage detects the format from its bytes rather than from
        // the extension.
        const SafeFileReader file = SafeFileReader::read(*path);
        QString why;
        if (!file.ok())
            why = file.reason();
        else if (!image.loadFromData(file.bytes()))
            why = tr("it holds no picture in a format that can be read");
        // On failure the user is warned, and the picture shown stays as it was.
        if (!why.isEmpty()) {
            UserPrompt::current().ask({ tr("The picture %1 could not be read: %2").arg(*path, why),
                tr("Node Properties"), UserPrompt::Ok, UserPrompt::Icon::Warning });
            return;
        }
    }
    m_image = image;
    m_picture->setPixmap(QPixmap::fromImage(m_image));
}

void frmPropNode::ok()
{
    // Without a node nothing can be written: applied(false) reports it and the dialog closes as
    // cancelled.
    if (!m_node) {
        UserPrompt::current().ask({ tr("The node this dialog edits is no longer in its diagram."),
            tr("Node Properties"), UserPrompt::Ok, UserPrompt::Icon::Warning });
        emit applied(false);
        reject();
        return;
    }
    const Values v = values();
    // A changed key that the chart already uses is refused before anything is written, and the
    // dialog stays open for another key; an unchanged key is never checked.
    if (v.key != m_node->key() && m_node->chart() && m_node->chart()->keyInUse(v.key)) {
        UserPrompt::current().ask({ tr("Another node or link of the diagram has the key %1.").arg(v.key),
            tr("Node Properties"), UserPrompt::Ok, UserPrompt::Icon::Warning });
        return;
    }
    try {
        write(*m_node, v);
    } catch (const std::exception &e) {
        // A key that another node or link of the diagram has: nothing else is lost, the dialog stays.
        UserPrompt::current().ask(
            { QString::fromLocal8Bit(e.what()), tr("Node Properties"), UserPrompt::Ok, UserPrompt::Icon::Warning });
        return;
    }
    // applied(true) is emitted only after every value has been written.
    emit applied(true);
    accept();
}
