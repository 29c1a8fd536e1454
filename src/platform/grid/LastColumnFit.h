#pragma once

#include <QHash>
#include <QList>
#include <QObject>

class QTableView;

// A list whose last column starts in view but ends past the right edge (its widths are in characters,
// so a large font makes every list wider) shows that column's caption cut, with nothing telling the
// operator to scroll sideways for the rest. The last column is narrowed to the room left in view while
// that room still holds its caption whole. Where the room is a little short of the caption (a taller,
// wider font such as the CJK one), the columns before it with width to spare give up the difference,
// each keeping its caption and most of its own width. Every column is given back its own width when the
// view widens again. A width the operator drags by hand is kept as dragged.
class LastColumnFit : public QObject
{
public:
    explicit LastColumnFit(QTableView* view);

    // Narrows or restores the last shown column for the view's present width: the view calls it as
    // its geometry changes.
    void fit();

private:
    QList<int> shownColumns() const;
    int ownWidth(int col) const;
    int captionWidth(int col) const;

    QTableView* m_view;
    // Each column's own width: the one code or the operator's hand gave it, before any narrowing.
    QHash<int, int> m_wanted;
    bool m_fitting = false;
};
