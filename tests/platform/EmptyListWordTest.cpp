// What an empty list says in its body, drawn on the real widgets: the word while it holds no entries,
// nothing once an entry comes, the word again when the last goes.
#include "platform/widgets/EmptyListWord.h"

#include <QImage>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

QImage drawn(QAbstractItemView& view)
{
    return view.viewport()->grab().toImage();
}

TEST(EmptyListWord, AnEmptyListSaysItsWordAndAListWithEntriesDoesNot)
{
    QListWidget list;
    QTreeWidget tree;
    for (QAbstractItemView* view : std::initializer_list<QAbstractItemView*> { &list, &tree }) {
        SCOPED_TRACE(view->metaObject()->className());
        view->resize(300, 200);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        const QImage blank = drawn(*view);
        SayWhenEmpty(view, QStringLiteral("还没有工作站"));
        EXPECT_EQ(EmptyListWord(view), QStringLiteral("还没有工作站"));
        const QImage saying = drawn(*view);
        EXPECT_NE(saying, blank) << "the word is drawn";

        const auto add = [&] {
            if (view == &list)
                list.addItem(QStringLiteral(" "));
            else
                tree.addTopLevelItem(new QTreeWidgetItem(QStringList { QStringLiteral(" ") }));
        };
        const auto clear = [&] {
            if (view == &list)
                list.clear();
            else
                tree.clear();
        };
        add();
        const QImage withEntry = drawn(*view);
        SayWhenEmpty(view, QString());
        EXPECT_EQ(drawn(*view), withEntry) << "no word over entries";
        SayWhenEmpty(view, QStringLiteral("还没有工作站"));
        clear();
        EXPECT_EQ(drawn(*view), saying) << "the word again once the last entry went";
        view->hide();
    }
}

} // namespace
