#pragma once
#include <QObject>
#include <QRect>
#include <QSize>

class QWidget;

// Watches every top-level window of the program as it is shown the first time:
// it opens at least at its size hint, so no control or title is clipped, and
// lies inside the screen's available area. Dialogs that set no size of their
// own come out right without each of them measuring the screen.
class DialogPlacement : public QObject
{
    Q_OBJECT
public:
    explicit DialogPlacement(QObject *parent = nullptr);
    // Watches the whole application until this object goes.
    void install();

    // The geometry a window of the given current geometry and hints gets inside
    // the available area.
    static QRect placed(const QRect &current, const QSize &sizeHint, const QSize &minimumHint, const QRect &available);
    // Applies placed() to a window now.
    static void place(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
