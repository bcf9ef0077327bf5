#pragma once

#include <QListWidget>

class CodeList;

// The floating list that shows a code list beside the caret. It never takes
// the keyboard focus: the editor keeps typing and forwards the navigation keys.
class CodeListPopup : public QListWidget
{
    Q_OBJECT
public:
    explicit CodeListPopup(QWidget *parent);

    void fill(const CodeList &list);
    void selectRow(int row);
    void moveSelection(int steps);

signals:
    void chosen(int row);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};
