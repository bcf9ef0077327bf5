/*
 * Treats the candidates sheet as a single shared window. sheet() hands out the live one or makes a
 * new one, and registerWindow lets other modules reach it through IRelationCandidates.
 * ShowCandidates fills its grid from RelationCandidateRows and sizes it to its content.
 */
#include "RelationCandidatesSheet.h"

#include "FlexGrid.h"
#include "Ombrix40MainMod.h"
#include "RelationCandidateRows.h"
#include "TableDef.h"
#include "frmMain.h"

#include <ombRuntime/Twips.h>
#include <ombRuntime/Windows.h>

#include <QPointer>

#include <algorithm>

namespace {

// A guarded pointer clears itself when the sheet is destroyed, which is how sheet() knows to make
// a new one.
QPointer<RelationCandidatesSheet> s_sheet;

// Beyond these the sheet scrolls rather than grows.
constexpr int MaxWidthTwips = 15000;
constexpr int MaxHeightTwips = 7000;

} // namespace

RelationCandidatesSheet::RelationCandidatesSheet(QWidget *parent)
    : G(parent)
{
    setObjectName(QStringLiteral("RelationCandidatesSheet"));
}

void RelationCandidatesSheet::registerWindow(QObject *owner)
{
    Windows::registerFactory<IRelationCandidates>([]() -> IRelationCandidates * { return sheet(); }, owner);
}

RelationCandidatesSheet *RelationCandidatesSheet::sheet()
{
    if (!s_sheet)
        s_sheet = new RelationCandidatesSheet;
    return s_sheet;
}

void RelationCandidatesSheet::ShowCandidates(const TableDefPtr &source, const L2Coll<LinkCandidatePtr> &candidates)
{
    m_rows = RelationCandidateRows::sheet(source, candidates);
    omb::FlexGrid *pg = grid();
    pg->setDataSource(*m_rows);
    pg->setAllowUserResizing(1);
    pg->setColWidth(0, 300);
    // The width is 600 plus every autosized column from 1 on, and is capped in twips: three
    // columns of 2000 give 6600.
    int width = 600;
    for (int c = 1; c < pg->cols(); ++c) {
        pg->autoSize(c);
        width += pg->colWidth(c);
    }
    // For example, 10 rows of 240 give 3300, under the 7000 cap.
    const int height = pg->rows() * pg->rowHeight(0) + 900;
    const QString name = source ? source->LibName() + QStringLiteral(" / ") + source->Name() : QString();
    setWindowTitle(tr("Relation Candidates: %1").arg(name));
    resize(omb::twipsToPixels(std::min(width, MaxWidthTwips)), omb::twipsToPixels(std::min(height, MaxHeightTwips)));
    showSheet();
    frmMain::bringForward(this);
}
