#include "G.h"

#include "AdoHelpers.h"
#include "AdoPropertySheets.h"
#include "FlexGrid.h"
#include "Ombrix40MainMod.h"
#include "ResultCellText.h"
#include "frmMain.h"
#include <ombRuntime/AdoProperties.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/Twips.h>
#include <ombRuntime/WinColor.h>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QScreen>
#include <QVBoxLayout>

#include <exception>

namespace {

QPointer<G> s_fieldListSheet;

QString cursorTypeName(const QVariant &value)
{
    switch (value.toInt()) {
    case 0:
        return QStringLiteral("SCROLL_FORWARD_ONLY");
    case 1:
        return QStringLiteral("KEYSET_DRIVEN");
    case 2:
        return QStringLiteral("DYNAMIC");
    case 3:
        return QStringLiteral("STATIC");
    default:
        return QStringLiteral("Unknown: ") + value.toString();
    }
}

QVariant shownValue(const AdoProperty &p)
{
    const QVariant &v = p.Value();
    if (omb::isDbNull(v) || !v.isValid())
        return QStringLiteral("#NULL#");
    if (p.Type() == adBoolean)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (p.Type() == adInteger && p.Name() == QLatin1String("ODBC Cursor Type"))
        return cursorTypeName(v);
    return v;
}

// A bound or returned value as the result grid shows it: every digit of a
// time's fraction, binary data in hexadecimal, the host's 24:00:00.
QString parameterText(const QVariant &v)
{
    return ResultCellText::text(v);
}

// The design's width, or wider where the texts need it, so that nothing is cut off.
void fitColumn(omb::FlexGrid &grid, int col, int designTwips)
{
    grid.autoSize(col);
    if (grid.colWidth(col) < designTwips)
        grid.setColWidth(col, designTwips);
}

} // namespace

G::G(QWidget *parent)
    : QWidget(parent)
{
    m_pg = new omb::FlexGrid(this);
    setObjectName(QStringLiteral("G"));
    m_pg->setObjectName(QStringLiteral("PG"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pg);
    connect(m_pg, &omb::FlexGrid::click, this, [this] { PG_Click(m_pg->mouseRow(), m_pg->mouseCol()); });

    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Form2"));
    resize(omb::twipsToPixels(3825), omb::twipsToPixels(3180));

    m_myRs = AdoRecordset::create();
    for (const char *name : { "Name", "Attributes", "Type", "Value" })
        m_myRs->Fields().Append(QString::fromLatin1(name), adVariant, 0, adFldUnspecified);
    m_myRs->Open();

    const SessionOptions &o = Session::instance().options();
    m_pg->setBackColor(omb::fromWinColor(o.RowColor1));
    m_pg->setBackColorAlt(omb::fromWinColor(o.RowColor2));
    m_pg->setForeColor(omb::fromWinColor(o.DetailForeColor));
    m_pg->setForeColorFixed(omb::fromWinColor(o.FixedForeColor));
    m_pg->setGridLinesFixed(o.GridLinesFixedStyle);
    m_pg->setFixedCols(1);
    hide();
}

G::~G()
{
    if (s_fieldListSheet == this)
        s_fieldListSheet = nullptr;
}

G *G::fieldListSheet()
{
    if (!s_fieldListSheet)
        s_fieldListSheet = new G;
    return s_fieldListSheet;
}

void G::closeEvent(QCloseEvent *event)
{
    m_listed.reset();
    try {
        m_myRs->Close();
    } catch (const std::exception &) {
    }
    event->accept();
}

void G::showSheet()
{
    if (!parentWidget() && Ombrix40MainMod::MainFrame)
        Ombrix40MainMod::MainFrame->addChild(this);
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        sub->resize(size());
        sub->show();
    }
    show();
    setEnabled(true);
    m_pg->refresh();
}

void G::setSizeTwips(int width, int height, bool screenLimit)
{
    if (screenLimit) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        const double screenTwips = screen ? omb::pixelsToTwips(screen->geometry().height()) : 1e9;
        if (screenTwips < height)
            height = int(screenTwips) - 3000;
    }
    resize(omb::twipsToPixels(width), omb::twipsToPixels(std::max(height, 0)));
}

void G::DecodeProperties(const AdoProperties &properties)
{
    m_kind = Kind::PropertyList;
    for (int i = 0; i < properties.Count(); ++i) {
        const AdoProperty &p = properties.Item(i);
        m_myRs->AddNew();
        m_myRs->Fields().Item(0).setValue(p.Name());
        m_myRs->Fields().Item(1).setValue(AdoHelpers::DecodeProperties(qint32(p.Attributes())));
        m_myRs->Fields().Item(2).setValue(AdoHelpers::DecodeADODataType(p.Type()));
        m_myRs->Fields().Item(3).setValue(shownValue(p));
        m_myRs->Update();
    }
    try {
        m_pg->setDataSource(*m_myRs);
        const int widths[] = { 300, 1964, 1950, 1604, 1995 };
        m_pg->setColWidth(0, widths[0]);
        for (int c = 1; c < 5 && c < m_pg->cols(); ++c)
            fitColumn(*m_pg, c, widths[c]);
        m_pg->setAllowUserResizing(1);
        setSizeTwips(8100, m_pg->rows() * m_pg->rowHeight(0) + 500, true);
    } catch (const std::exception &) {
        // The list stands as far as it was bound; its layout is a nicety.
    }
}

void G::ShowFieldAttributes(const QStringList &labels)
{
    m_kind = Kind::AttributeList;
    m_pg->clear();
    m_pg->setFixedCols(0);
    m_pg->setFixedRows(0);
    m_pg->setCols(1);
    m_pg->setRows(1);
    m_pg->setTextMatrix(0, 0, QStringLiteral("Description"));
    m_pg->setColWidth(0, 3000);
    for (const QString &label : labels)
        m_pg->addItem(label);
    if (m_pg->rows() > 1) {
        m_pg->setFixedRows(1);
        m_pg->setAllowUserResizing(1);
    }
    setSizeTwips(3400, m_pg->rowHeight(0) * m_pg->rows() + 500, false);
}

void G::startList(const AdoRecordsetPtr &rs, const QString &caption, Kind kind, int columns)
{
    m_listed = rs;
    setWindowTitle(caption);
    m_kind = kind;
    m_pg->clear();
    m_pg->setFixedRows(0);
    m_pg->setFixedCols(0);
    m_pg->setRows(1);
    m_pg->setCols(columns);
}

void G::endList(int rowTwips, const std::function<int(int)> &designWidth)
{
    m_pg->setAllowUserResizing(3);
    if (m_pg->rows() > 1)
        m_pg->setFixedRows(1);
    for (int c = 0; c < m_pg->cols(); ++c)
        fitColumn(*m_pg, c, designWidth(c));
    setSizeTwips(10000, m_pg->rows() * rowTwips + 300, true);
    showSheet();
}

void G::ShowFields(const AdoRecordsetPtr &rs)
{
    startList(rs, QStringLiteral("Recordset Properties"), Kind::FieldList, 8);
    const struct
    {
        const char *heading;
        int width;
    } columns[] = { { "Field #", 610 }, { "Name", 1670 }, { "Type", 1870 }, { "Size", 470 }, { "Scale", 580 },
        { "Precision", 830 }, { "", 1450 }, { "", 1530 } };
    for (int c = 0; c < 8; ++c)
        m_pg->setTextMatrix(0, c, QString::fromLatin1(columns[c].heading));
    m_pg->setColAlignment(6, omb::flex::AlignCenterCenter);
    m_pg->setColAlignment(7, omb::flex::AlignCenterCenter);
    const AdoFields &fields = rs->Fields();
    for (int i = 0; i < fields.Count(); ++i) {
        const AdoField &f = fields.Item(i);
        m_pg->addRow(QStringList { QString::number(i), f.Name(), AdoHelpers::decodeType(f.Type()),
            QString::number(f.DefinedSize()), QString::number(f.NumericScale()), QString::number(f.Precision()),
            QStringLiteral("View Properties"), QStringLiteral("View Attributes") });
    }
    endList(310, [&columns](int c) { return columns[c].width; });
}

void G::ShowParameters(const AdoRecordsetPtr &rs)
{
    const AdoFields &fields = rs->Fields();
    startList(rs, QStringLiteral("Parameters"), Kind::ParameterList, fields.Count());
    const int widths[] = { 610, 1670, 1870, 1500, 1500, 1500, 1450, 1530, 1450 };
    for (int c = 0; c < fields.Count(); ++c)
        m_pg->setTextMatrix(0, c, fields.Item(c).Name());
    rs->MoveFirst();
    while (!rs->Eof()) {
        QStringList texts;
        for (int c = 0; c < fields.Count(); ++c)
            texts << parameterText(rs->fieldExactValue(c));
        m_pg->addRow(texts);
        rs->MoveNext();
    }
    endList(510, [&widths](int c) { return c < 9 ? widths[c] : 1450; });
}

void G::PG_Click(int row, int col)
{
    if (m_kind != Kind::FieldList || row <= 0 || !m_listed || row - 1 >= m_listed->Fields().Count())
        return;
    const AdoField &field = m_listed->Fields().Item(row - 1);
    if (col == 6) {
        AdoHelpers::ShowProperties(field.Properties());
    } else if (col == 7) {
        const QRect cell = m_pg->visualRect(m_pg->gridModel()->indexOf(row, col));
        const QPoint at = m_pg->viewport()->mapTo(m_pg, cell.topLeft());
        AdoHelpers::ShowFieldAttributes(field, omb::pixelsToTwips(at.x()), omb::pixelsToTwips(at.y()));
    }
}
