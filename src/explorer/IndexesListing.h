#pragma once
#include <QString>
#include <QWidget>

namespace omb {
class FlexGrid;
}

// The indexes window of one catalog table: one row per key column of every
// index, the rows of one index in one colour with its name, unique flag and
// type shown once. Listing an index fetches its member statistics into the
// catalog model first.
class IndexesListing : public QWidget
{
    Q_OBJECT
public:
    explicit IndexesListing(QWidget *parent = nullptr);

    // Adds the window to the frame (a window of its own without one) and shows it.
    void Show();
    // Every step that fails is skipped: a table that is not found leaves the headings alone.
    void DrawIndexes(const QString &library, const QString &table);
    omb::FlexGrid *grid() const { return m_IndexesList; }

private:
    omb::FlexGrid *m_IndexesList;
};
