/*
 * Static helpers for the declaration wizards' forms: captioned fields in a header grid, the
 * vertical arrangement of header, hint, grid and buttons, and the fixed language, SQL-use and
 * parameter-style lists. They also supply the library names and catalog separator the forms start
 * from.
 */
#include "RoutineWizardLayout.h"

#include "CatalogModel.h"
#include "LibDef.h"

#include <ombRuntime/Session.h>

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

void RoutineWizardLayout::addField(QGridLayout *layout, int row, int col, const QString &caption, QWidget *field)
{
    // Each field gets its own small widget so its caption stacks directly above it in one grid
    // cell.
    auto *cell = new QWidget(layout->parentWidget());
    auto *box = new QVBoxLayout(cell);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(2);
    if (!caption.isEmpty()) {
        auto *label = new QLabel(caption, cell);
        // The buddy lets a mnemonic in the caption move focus to the field.
        label->setBuddy(field);
        box->addWidget(label);
    }
    box->addWidget(field);
    layout->addWidget(cell, row, col);
}

QStringList RoutineWizardLayout::libraryNames()
{
    QStringList names;
    try {
        // A std::exception stops the loop, but names appended before it are kept.
        for (const LibDefPtr &lib : GetLibraries())
            names << lib->Name();
    } catch (const std::exception &) {
        // Without a catalog the list stays empty; a library can still be typed.
    }
    return names;
}

QString RoutineWizardLayout::catalogSeparator()
{
    const QString separator = Session::instance().CatalogSeparator();
    // An empty session separator falls back to ".".
    return separator.isEmpty() ? QStringLiteral(".") : separator;
}

void RoutineWizardLayout::arrange(QWidget *window, QWidget *header, const QString &hint,
    const QList<QPushButton *> &gridButtons, QWidget *grid, QPushButton *cancel, QPushButton *ok)
{
    auto *label = new QLabel(hint, window);
    label->setWordWrap(true);
    auto *above = new QHBoxLayout;
    // Stretch 1 lets the hint take the spare width and wrap, while the grid buttons keep their own
    // size on the right.
    above->addWidget(label, 1);
    for (QPushButton *b : gridButtons)
        above->addWidget(b);
    auto *bottom = new QHBoxLayout;
    // The stretch pushes Cancel and OK to the right edge.
    bottom->addStretch(1);
    bottom->addWidget(cancel);
    bottom->addWidget(ok);
    auto *layout = new QVBoxLayout(window);
    layout->addWidget(header);
    layout->addLayout(above);
    // Only the grid takes spare height when the window grows.
    layout->addWidget(grid, 1);
    layout->addLayout(bottom);
}

void RoutineWizardLayout::fillRoutineLists(QComboBox *language, QComboBox *sqlUse, QComboBox *parameterStyle)
{
    language->addItems({ "C", "C++", "CL", "COBOL", "FORTRAN", "JAVA", "PL1", "REXX", "RPG", "RPGLE" });
    sqlUse->addItems({ "NO SQL", "CONTAINS SQL", "MODIFIES SQL DATA", "READS SQL DATA" });
    parameterStyle->addItems({ "SQL", "DB2GENERAL", "DB2SQL", "GENERAL", "GENERAL WITH NULLS", "JAVA" });
}

QString RoutineWizardLayout::parameterHint()
{
    return QObject::tr("Enter the procedure parameters in the grid below. Use SHIFT+Iinsert to add rows to the grid.");
}
