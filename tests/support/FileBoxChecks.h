#pragma once

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <gtest/gtest.h>

namespace file_box_checks {

// Opens the delegate's own reading of a cell to the test: the text the cell shows.
struct ShownText : QStyledItemDelegate
{
    using QStyledItemDelegate::initStyleOption;
};

inline QTreeView* detailList(QFileDialog& box)
{
    return box.findChild<QTreeView*>(QStringLiteral("treeView"));
}

} // namespace file_box_checks

// The text a list's cell shows, as its delegate draws it, which may differ from the model's.
inline QString ShownCellText(QAbstractItemView& view, const QModelIndex& index)
{
    auto* delegate = qobject_cast<QStyledItemDelegate*>(view.itemDelegateForIndex(index));
    if (!delegate)
        return index.data().toString();
    QStyleOptionViewItem option;
    option.initFrom(&view);
    void (QStyledItemDelegate::*init)(QStyleOptionViewItem*, const QModelIndex&) const
        = &file_box_checks::ShownText::initStyleOption;
    (delegate->*init)(&option, index);
    return option.text;
}

// A file box's detail list as a new user meets it in a box of the usual size: every size, type and
// date shows whole, its column as wide as its text and the view's margins on both sides.
inline void ExpectFileBoxColumnsWhole(QFileDialog& box)
{
    QTreeView* list = file_box_checks::detailList(box);
    ASSERT_NE(list, nullptr);
    box.resize(520, 360);
    QCoreApplication::processEvents();
    const QModelIndex root = list->rootIndex();
    ASSERT_GE(list->model()->rowCount(root), 3);
    for (int column = 1; column < 4; ++column)
        for (int row = 0; row < list->model()->rowCount(root); ++row) {
            const QString text = ShownCellText(*list, list->model()->index(row, column, root));
            EXPECT_GE(list->header()->sectionSize(column), list->fontMetrics().horizontalAdvance(text) + 6)
                << column << " " << text.toStdString();
        }
}

// Every date of the detail list in the program's own form, whatever the system's locale.
inline void ExpectFileBoxDatesInProgramForm(QFileDialog& box)
{
    QTreeView* list = file_box_checks::detailList(box);
    ASSERT_NE(list, nullptr);
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}$"));
    const QModelIndex root = list->rootIndex();
    ASSERT_GE(list->model()->rowCount(root), 1);
    for (int row = 0; row < list->model()->rowCount(root); ++row) {
        const QString text = ShownCellText(*list, list->model()->index(row, 3, root));
        EXPECT_TRUE(form.match(text).hasMatch()) << text.toStdString();
    }
}
