// A librarian browsing the holding locations and the campuses reads the record each editor shows:
// until Modify its boxes are read-only, never greyed out, their text at a contrast of at least 4.5:1
// against their box, and a click in a list box opens nothing.
#include "ByHandSupport.h"
#include "core/LibDb.h"
#include "locations/LocationPanel.h"
#include "locations/LocationTree.h"
#include "locations/frmCampus.h"
#include "locations/frmLocation.h"
#include "platform/widgets/LibText.h"
#include "platform/widgets/NavigationTree.h"
#include "shell/frmMain.h"
#include "support/Legibility.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The lowest ratio accepted; a box at exactly 4.5 passes.
constexpr double kReadableContrast = 4.5;

// Runs once the database is connected and before the login, and uses the program's own connection,
// so the parameter is not needed. The location's columns are all filled because expectReadable()
// refuses an empty box. The two codes '01' turn up in the tree as L01 and T01.
void fillLocationAndCampus(TestDatabase&)
{
    const QString location = QStringLiteral(
        "INSERT INTO location_lst (location, location_name, short_loca_name, location_address, location_tele, "
        "location_fax, location_email, contact, location_dept, lend_location, ret_location, fine_location, "
        "location_property) VALUES ('01', '东区书库', '东书', '东路1号', '62750001', '62750002', "
        "'east@library.edu.cn', '王老师', '东区', '01', '01', '01', '01')");
    const QString campus = QStringLiteral("INSERT INTO campus (campus_code, campus_name, campus_remark, take_location) "
                                          "VALUES ('01', '东区', '东路校区', '01')");
    for (const QString& sql : { location, campus })
        EXPECT_EQ(LIB_DB_Execute(sql), 0) << gErrDesc.toStdString();
}

// Scrolls first, because visualItemRect() is relative to the viewport and a node out of view would
// be clicked outside it. A missing node ends only this helper, with the failure recorded.
void clickNode(LocationTree* tree, const QString& key)
{
    QTreeWidgetItem* node = tree->node(key);
    ASSERT_NE(node, nullptr) << key.toStdString();
    tree->scrollToItem(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
}

// Every box holds its text readably; `open` lists the boxes that take typing.
void expectReadable(const QList<LibText*>& boxes, const QList<int>& open = {})
{
    // The trace puts the box's object name in each failure message. Positions in `open` are
    // indexes into `boxes`; with an empty list every box must be read-only.
    for (int i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(boxes[i]->objectName().toStdString());
        EXPECT_FALSE(boxes[i]->text().isEmpty());
        EXPECT_TRUE(boxes[i]->isEnabled());
        EXPECT_EQ(boxes[i]->isReadOnly(), !open.contains(i));
        EXPECT_GE(TextContrast(boxes[i]), kReadableContrast);
    }
}

QList<LibText*> locationBoxes(LocationPanel* panel)
{
    // Keeps the order of the array, so a position in the list equals the index in txtLocaField.
    return QList<LibText*>(std::begin(panel->txtLocaField), std::end(panel->txtLocaField));
}

} // namespace

TEST(BrowseModeByHand, TheLocationAndTheCampusShownAreReadableUntilModify)
{
    ProgramByHand program(fillLocationAndCampus);
    frmMain* main = program.main();
    ASSERT_NE(main, nullptr);

    ClickSideBarNode(main->tvBaseSet, QStringLiteral("SystemLocation"));
    auto* locations = qobject_cast<frmLocation*>(main->ActiveChildForm());
    ASSERT_NE(locations, nullptr);
    clickNode(locations->trvLoca, QStringLiteral("L01"));
    expectReadable(locationBoxes(locations->fraList));
    // A list box opens no picker while the location is only shown.
    int dialogs = 0;
    // Armed before the click because a modal picker would hold mouseClick() in its own event loop;
    // the timer fires in that loop, counts the picker and closes it. With no picker,
    // processEvents() below lets it run and the count stays 0.
    QTimer::singleShot(0, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ++dialogs;
            modal->close();
        }
    });
    QTest::mouseClick(locations->fraList->txtLocaField[9], Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs, 0);

    ClickToolbarButton(QStringLiteral("Modify"));
    // Boxes 0 and 8 are missing from the list: they stay read-only even while the location is
    // being modified.
    expectReadable(locationBoxes(locations->fraList), { 1, 2, 3, 4, 5, 6, 7, 9, 10, 11 });
    // Cancel asks WCM001 while the click is still running, so the answer has to be waiting.
    program.messages.answer(PromptAnswer::Ok);
    ClickToolbarButton(QStringLiteral("Cancel"));
    EXPECT_EQ(program.messages.arguments(), QStringList { "WCM001" });
    // After Cancel every box is read-only again and still shows its text.
    expectReadable(locationBoxes(locations->fraList));
    locations->close();

    ClickSideBarNode(main->tvBaseSet, QStringLiteral("SystemCampus"));
    auto* campuses = qobject_cast<frmCampus*>(main->ActiveChildForm());
    ASSERT_NE(campuses, nullptr);
    clickNode(campuses->trvLoca, QStringLiteral("T01"));
    expectReadable(QList<LibText*>(std::begin(campuses->txtCampusField), std::end(campuses->txtCampusField)));
    // The campus window shows a location in the same kind of panel, so the same rules are checked
    // there.
    clickNode(campuses->trvLoca, QStringLiteral("L01"));
    expectReadable(locationBoxes(campuses->fraList));
    // Still the one question from Cancel: browsing the campuses raised no message.
    EXPECT_EQ(program.messages.count(), 1);
}
