#pragma once
#include "IQuickPick.h"

#include <QFrame>
#include <QString>

namespace omb {
class FlexGrid;
}

// "QuickPick": the borderless pop-up of F4 in the SQL editor, listing every
// column of every quick table. Enter picks the current row's column (with the
// table's alias and the catalog separator when the include-alias option is on);
// Escape or losing the focus picks nothing. A table's cell, which stands for all
// of its rows, names no column: Enter there picks nothing and the pop-up stays.
class frmQuickPick : public QFrame, public IQuickPick
{
    Q_OBJECT
public:
    explicit frmQuickPick(QWidget *parent = nullptr);

    // Fills the grid and places the pop-up at top and left (twips in the frame's
    // client area); left moves so that the pop-up ends inside the client area.
    // Does nothing while IsSetup is set.
    void Setup(int &top, int &left);
    // False for a new pop-up, and nothing here sets it: a caller that sets it
    // keeps the grid and the place the pop-up has.
    bool IsSetup() const { return m_isSetup; }
    void setIsSetup(bool isSetup) { m_isSetup = isSetup; }
    QString Pick(frmDocument *window, int top, int left) override;

    bool Selected() const { return m_selected; }
    QString Tag() const { return m_tag; }
    omb::FlexGrid *grid() const { return m_gridPT; }
    // The client area's width in twips that bounds the pop-up; the frame's when there is one.
    static int clientWidthTwips();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pick();

    omb::FlexGrid *m_gridPT;
    bool m_isSetup = false;
    bool m_selected = false;
    QString m_tag;
    QPoint m_origin;
};
