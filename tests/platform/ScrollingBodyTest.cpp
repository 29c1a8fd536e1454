// A dialog body taller than the screen scrolls up and down inside the dialog: the dialog can be made lower
// than its body, and the body, as wide as it asks with the room of the scroll bar beside it, never
// scrolls sideways.
#include "platform/widgets/ScrollingBody.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

TEST(ScrollingBodyTest, ATallBodyScrollsUpAndDownOnlyInALowDialog)
{
    QDialog dialog;
    auto* body = new QWidget;
    auto* lines = new QVBoxLayout(body);
    // Lines that cannot wrap: the body is no narrower than its longest.
    for (int line = 1; line <= 40; ++line)
        lines->addWidget(new QLabel(QStringLiteral("第%1行：借阅规则的说明文字").arg(line)));
    QScrollArea* area = ScrollWhenTooLarge(body);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(area, 1);
    layout->addWidget(new QPushButton(QStringLiteral("确认")));
    const int low = body->sizeHint().height() / 3;
    EXPECT_LT(dialog.minimumSizeHint().height(), low) << "the dialog can be lower than its body";

    dialog.resize(dialog.sizeHint().width(), low);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ASSERT_TRUE(QTest::qWaitFor([&] { return area->verticalScrollBar()->isVisible(); }));
    // The bar's coming widens the dialog by its room, so the lines keep their whole width beside it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return area->horizontalScrollBar()->maximum() == 0; }))
        << "scrolls sideways by " << area->horizontalScrollBar()->maximum();
    EXPECT_GE(body->width(), body->minimumSizeHint().width());
}

} // namespace
