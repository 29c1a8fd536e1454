// A librarian prints each of the seven lists, filled with long names, long lists and the largest
// numbers, from the toolbar's Print: the preview's document shows every cell whole inside its column,
// and no number is wrapped or cut.
#include "ByHandSupport.h"
#include "commands/PrintBufferGrid.h"
#include "commands/frmNewPrint.h"
#include "core/LibDb.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/NavigationTree.h"
#include "shell/frmMain.h"
#include "support/DialogPlayer.h"
#include "support/PrintRecorder.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeySequence>
#include <QPrinter>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace {

QString repeated(const char* text, int times)
{
    return QString::fromUtf8(text).repeated(times);
}

void run(const QString& sql)
{
    EXPECT_EQ(LIB_DB_Execute(sql, 0), 0) << sql.toStdString() << ": " << gErrDesc.toStdString();
}

// Rows with the longest texts the columns take and numbers as large as a library keeps.
void fillLongRows(TestDatabase&)
{
    const QString room = QuoteSqlText(repeated("综合阅览室", 5));
    const QString email = QuoteSqlText(QStringLiteral("circulation.desk.of.the.east.campus@library.edu.cn"));
    for (const char* code : { "A0001", "A0002", "A0003" })
        run(QStringLiteral("INSERT INTO location_lst (location, location_name, short_loca_name, location_address, "
                           "location_tele, location_fax, location_email, contact, location_dept, lend_location, "
                           "ret_location, fine_location, location_property) VALUES ('%1', %2, '阅览室一', %2, "
                           "'010-62758888-12345', '010-62758888-12345', %3, '欧阳文献管理员', '总馆', "
                           "'A0001,A0002,A0003', 'A0001,A0002,A0003', 'A0001,A0002,A0003', '00')")
                .arg(QString::fromLatin1(code), room, email));
    run(QStringLiteral("INSERT INTO reader_type (redr_type_code, redr_type_name, max_lend_qty, max_debt_amt, "
                       "max_preg_qty, max_preg_days, remark, code_use_flag, chk_validity_period, redr_attr_1, "
                       "redr_attr_2, redr_attr_3) VALUES ('01', %1, 99999, 99999.99, 99999, 99999, %2, '1', '1', "
                       "'1', '1', '1')")
            .arg(QuoteSqlText(repeated("研究生", 5)), QuoteSqlText(repeated("可借阅各类中外文图书期刊", 8))));
    const QString rule = QStringLiteral(
        "INSERT INTO circ_rule (rule_no, rule_name, time_unit, norm_term, limt_lend_qty, max_lend_qty, perg_ysno, "
        "renew_ysno, max_renew_times, renew_bef_exp_days, fst_renew_days, add_renew_days, preg_keep_days, "
        "min_use_days, use_bef_exp_days, use_aft_asback_days, max_excd_times, fst_notice, snd_notice, thd_notice, "
        "unfine_ext_days, fst_fine_days, fst_fine_price, other_fine_price, tech_fee, serv_fee, keep_book_qty, "
        "renew_calc_flag, rule_flag) VALUES ('%1', %2, 'D', %3, %4, 99999, '1', '1', 99999, 99999, 99999, 99999, "
        "99999, 99999, 99999, 99999, 99999, 99999, 99999, 99999, 99999, 99999, 9999.99, 9999.99, 9999.99, 9999.99, "
        "99999, '1', '1')");
    const QString ruleName = QuoteSqlText(repeated("本科生中文图书", 3));
    run(rule.arg(QStringLiteral("0000000001"), ruleName, QStringLiteral("28"), QStringLiteral("10")));
    run(rule.arg(QStringLiteral("0000000002"), ruleName, QStringLiteral("60"), QStringLiteral("30")));
    run(QStringLiteral("INSERT INTO rule_comp (no, rule_no, loca_code_c, circ_type_code_c, redr_type_code_c, "
                       "r_dep_id, remark) VALUES (1, '0000000001', 'A0001,A0002,A0003', '01,02', '01', '', %1)")
            .arg(QuoteSqlText(repeated("适用于东区各阅览室", 6))));
    run(QStringLiteral("INSERT INTO loca_group (group_id, group_name, use_flag) VALUES ('0001', %1, '1')")
            .arg(QuoteSqlText(repeated("东区虚拟分馆", 5))));
    run(QStringLiteral("INSERT INTO group_rule_comp (r_group_id, redr_type_code_r, circ_type_code_r, max_lend_qty) "
                       "VALUES ('0001', '01', '01,02', 99999)"));
    run(QStringLiteral("INSERT INTO lib_worker (wkr_no, wkr_name, wkr_dept, remark, wkr_flag) VALUES ('LIB1', %1, "
                       "'流通部', %2, '1')")
            .arg(QuoteSqlText(repeated("欧阳", 5)), QuoteSqlText(repeated("负责东区流通总台的借还与罚款", 4))));
    run(QStringLiteral("INSERT INTO loca_comp_lst (location, comp_name, comp_ip) VALUES ('A0001', %1, "
                       "'2001:0db8:85a3:0000:0000:8a2e:0370:7334')")
            .arg(QuoteSqlText(QStringLiteral("CIRCULATION-DESK-EAST-CAMPUS-READING-ROOM-WORKSTATION-NUMBER-01"))));
}

struct ListWindow
{
    NavigationTree* frmMain::*tree;
    const char* node;
};

// The lists that print, with a text of the rows fillLongRows gives each where it prints one whole.
struct PrintedList
{
    ListWindow window;
    const char* rowText;
};
const PrintedList kPrintedLists[] = {
    { { &frmMain::tvBaseSet, "SystemLocation" }, "A0001" },
    { { &frmMain::tvBaseSet, "SystemComputer" }, nullptr },
    { { &frmMain::tvBaseSet, "SystemUser" }, "LIB1" },
    { { &frmMain::tvRecycleParam, "CirculateReaderType" }, "01" },
    { { &frmMain::tvRecycleParam, "CirculateRuleEdit" }, "0000000002" },
    { { &frmMain::tvRecycleParam, "CirculateRule" }, "0000000001" },
    { { &frmMain::tvRecycleParam, "CirculateGroupRule" }, nullptr },
};

// The list the open window shows: its grid that is in view.
DataGrid* shownList(QWidget* window)
{
    for (DataGrid* grid : window->findChildren<DataGrid*>())
        if (grid->isVisible())
            return grid;
    return nullptr;
}

// Prints the open list by `press` (the toolbar's button unless given) and gives the recording of the
// preview's document, with the faults of its cells.
QStringList printedFaults(const QString& keepPdf, QStringList* drawn, const std::function<void()>& press = {})
{
    QStringList faults;
    PlayNextDialog<frmNewPrint>([&](frmNewPrint& preview) {
        const std::unique_ptr<PrintRecorder> recording = PrintRecorder::RecordPreview(preview);
        faults = CellsThatDoNotFit(*recording, *preview.vsfBuf);
        for (const PrintRecorder::Text& text : recording->texts)
            drawn->append(text.text);
        if (!keepPdf.isEmpty()) {
            QPrinter pdf(QPrinter::HighResolution);
            pdf.setOutputFormat(QPrinter::PdfFormat);
            pdf.setOutputFileName(keepPdf);
            pdf.setPageLayout(preview.printer().pageLayout());
            PrintGridDocument(pdf, preview.documentSetup());
        }
        preview.reject();
    });
    if (press)
        press();
    else
        ClickToolbarButton(QStringLiteral("Print"));
    QCoreApplication::processEvents();
    return faults;
}

} // namespace

TEST(ListPrintByHand, EveryListPrintsEachCellWholeInItsColumn)
{
    ProgramByHand program(fillLongRows);
    frmMain* main = program.main();
    ASSERT_NE(main, nullptr);
    for (const PrintedList& printed : kPrintedLists) {
        const ListWindow& list = printed.window;
        SCOPED_TRACE(list.node);
        ClickSideBarNode(main->*list.tree, QString::fromLatin1(list.node));
        const bool loanRules = qstrcmp(list.node, "CirculateRuleEdit") == 0;
        QStringList drawn;
        EXPECT_EQ(printedFaults(QString(), &drawn), QStringList());
        EXPECT_FALSE(drawn.isEmpty());
        if (printed.rowText) {
            EXPECT_TRUE(drawn.contains(QString::fromLatin1(printed.rowText))) << printed.rowText;
        }
        if (loanRules) {
            for (const char* number : { "28", "10", "60", "30", "0000000001", "0000000002" })
                EXPECT_TRUE(drawn.contains(QString::fromLatin1(number))) << number;
        }
        main->ActiveChildForm()->close();
    }
}

// The two rules a new library sets up first, printed as they stand: every term, limit and rule code
// prints whole (not "8", "0" or ")0001"), and so does every caption of the header.
TEST(ListPrintByHand, TheLoanRuleListPrintsItsTermsLimitsAndCodesWhole)
{
    ProgramByHand program([](TestDatabase&) {
        const QString rule = QStringLiteral("INSERT INTO circ_rule (rule_no, rule_name, time_unit, norm_term, "
                                            "limt_lend_qty, max_lend_qty, rule_flag) VALUES ('%1', '%2', 'D', %3, "
                                            "%4, 10, '1')");
        run(rule.arg(
            QStringLiteral("0000000001"), QStringLiteral("本科生"), QStringLiteral("28"), QStringLiteral("10")));
        run(rule.arg(
            QStringLiteral("0000000002"), QStringLiteral("研究生"), QStringLiteral("60"), QStringLiteral("30")));
    });
    frmMain* main = program.main();
    ASSERT_NE(main, nullptr);
    ClickSideBarNode(main->tvRecycleParam, QStringLiteral("CirculateRuleEdit"));
    // OSTREL_KEEP_PRINT names a PDF file to keep the printed list in.
    QStringList drawn;
    EXPECT_EQ(printedFaults(qEnvironmentVariable("OSTREL_KEEP_PRINT"), &drawn), QStringList());
    for (const char* text : { "0000000001", "0000000002", "28", "10", "60", "30" })
        EXPECT_TRUE(drawn.contains(QString::fromUtf8(text))) << text;
    main->ActiveChildForm()->close();
}

// Ctrl+P in every list window, its rows holding the focus as the window opened them, brings up the print
// preview of the rows the list shows, as the toolbar's Print does.
TEST(ListPrintByHand, CtrlPInEveryListPrintsTheRowsItShows)
{
    ProgramByHand program(fillLongRows);
    frmMain* main = program.main();
    ASSERT_NE(main, nullptr);
    for (const PrintedList& list : kPrintedLists) {
        SCOPED_TRACE(list.window.node);
        ClickSideBarNode(main->*list.window.tree, QString::fromLatin1(list.window.node));
        // The preview gave the keys back to the main window when it closed.
        ASSERT_TRUE(QTest::qWaitForWindowActive(main));
        if (DataGrid* rows = shownList(main->ActiveChildForm()))
            rows->view()->setFocus();
        QStringList drawn;
        printedFaults(QString(), &drawn, [main] {
            QWidget* focus = QApplication::focusWidget();
            QTest::keySequence(focus ? focus : main, QKeySequence(QKeySequence::Print));
        });
        EXPECT_FALSE(drawn.isEmpty()) << "nothing printed";
        if (list.rowText) {
            EXPECT_TRUE(drawn.contains(QString::fromLatin1(list.rowText))) << drawn.join(u' ').toStdString();
        }
        main->ActiveChildForm()->close();
    }
}
