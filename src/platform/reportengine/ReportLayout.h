#pragma once
#include <QList>
#include <QString>

// One named report of a layout file: a title band, an optional group band that
// starts whenever its key fields change, and the detail columns. Fields are read
// from the bound rows by name.
class ReportLayout
{
public:
    enum Align { Left, Right, Center };

    struct Column
    {
        QString field;
        QString caption;
        // Twips on paper; the text writer gives a column width / 120 characters.
        int width = 1440;
        Align align = Left;
    };

    struct GroupField
    {
        QString field;
        QString caption;
    };

    QString name;
    QString title;
    bool landscape = false;
    // Rows whose group fields equal those of the row before belong to one group.
    QList<GroupField> group;
    QList<Column> columns;

    // Reads the report called name from the layout file; raises OmbError when the
    // file cannot be read, is no layout file or holds no report of that name.
    static ReportLayout load(const QString &path, const QString &name);
};
