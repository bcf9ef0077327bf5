#pragma once

#include <QString>

#include <QList>

class QComboBox;
class QGridLayout;
class QPushButton;
class QWidget;

// Shared bits of the declaration wizards' forms.
class RoutineWizardLayout
{
public:
    // Puts a caption above the field at the cell of the header grid.
    static void addField(QGridLayout *layout, int row, int col, const QString &caption, QWidget *field);
    // The library names of the catalog model; none when the catalog cannot be read.
    static QStringList libraryNames();
    static QString catalogSeparator();
    // The wizard's layout: header, the hint with the grid's buttons, the grid,
    // and Cancel and OK at the bottom right.
    static void arrange(QWidget *window, QWidget *header, const QString &hint, const QList<QPushButton *> &gridButtons,
        QWidget *grid, QPushButton *cancel, QPushButton *ok);
    // The lists the procedure and function wizards share.
    static void fillRoutineLists(QComboBox *language, QComboBox *sqlUse, QComboBox *parameterStyle);
    static QString parameterHint();
};
