#pragma once

#include <QIcon>
#include <QList>
#include <QString>

// The items of an editor's code list, handed to the code-list notifications:
// the program fills it when the list opens and reads the chosen item when the
// user picks one. Images are looked up by index in the list's image list.
class CodeList
{
public:
    enum Image { ImageFunction = 0, ImageSnippet = 1 };

    struct Item
    {
        QString text;
        int image = 0;
        long data = 0;
    };

    void setImageList(const QList<QIcon> &images) { m_images = images; }
    const QList<QIcon> &imageList() const { return m_images; }
    QIcon imageAt(int index) const { return index >= 0 && index < m_images.size() ? m_images.at(index) : QIcon(); }

    // Appends after the items already there; answers the new item's index.
    int addItem(const QString &text, int image, long data);
    void clear();
    int count() const { return static_cast<int>(m_items.size()); }

    QString itemText(int index) const;
    long itemData(int index) const;
    int itemImage(int index) const;
    const QList<Item> &items() const { return m_items; }

    // Index of the first item equal to text, else of the first that begins with
    // it (letter case ignored in both passes); -1 when none matches.
    int findItem(const QString &text, bool acceptPrefix = true) const;

    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);

private:
    QList<QIcon> m_images;
    QList<Item> m_items;
    int m_selected = -1;
};
