/*
 * Lists book-number maxima by class number and lets the operator add, change or delete single
 * rows. Search is the centre: it fills m_found through FindMaxima, copies it into the grid and
 * sets the buttons, and the add, change and delete paths come back to it so that the list follows
 * what is stored. The grid holds display texts, while m_found holds the stored values that changes
 * and deletions work from. Grid row n stands for record n - 1 of m_found, so the two must be
 * filled and emptied together.
 */
#include "catalogaids/frmClsMan.h"

#include "catalogaids/MaximumRecord.h"
#include "catalogaids/frmClassEdit.h"
#include "commands/ListHighlight.h"
#include "core/CodeLookups.h"
#include "core/DeleteQuestion.h"
#include "core/ErrorReporter.h"
#include "core/GuardedWrite.h"
#include "core/LibDb.h"
#include "core/Messages.h"
#include "core/TextHelpers.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/ButtonKeys.h"
#include "platform/widgets/LibText.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

frmClsMan::frmClsMan(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmClsMan"));
    setWindowTitle(QStringLiteral("分类号种次号管理"));
    setModal(true);
    createControls();
}

void frmClsMan::createControls()
{
    lblTitle = new QLabel(QStringLiteral("请输入需要检索类号："));
    txtClass = new QLineEdit;
    txtClass->setObjectName(QStringLiteral("txtClass"));
    txtClass->installEventFilter(this);
    cmdSearch = new QPushButton(QStringLiteral("查询(&S)"));
    cmdSearch->setObjectName(QStringLiteral("cmdSearch"));
    PressOnEnterWithoutDefault(cmdSearch);
    spdClass = new DataGrid;
    spdClass->setObjectName(QStringLiteral("spdClass"));
    spdClass->setMode(GridMode::SingleRow);
    // Column 4 has neither caption nor text: Search fills 1, 2, 3 and 5, so the prefix held in
    // m_found is not shown.
    spdClass->setColumnCaptions({ QStringLiteral("文献类型"), QStringLiteral("分类法"), QStringLiteral("分类号"),
        QString(), QStringLiteral("最大号") });
    const QList<double> widths { 14, 14, 16, 2, 16 };
    for (int col = 1; col <= widths.size(); ++col)
        spdClass->setColumnWidth(col, widths[col - 1]);
    const auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption);
        b->setObjectName(QString::fromLatin1(name));
        PressOnEnterWithoutDefault(b);
        return b;
    };
    cmdAdd = button("cmdAdd", QStringLiteral("新增(&N)"));
    cmdModify = button("cmdModify", QStringLiteral("修改(&M)"));
    cmdDel = button("cmdDel", QStringLiteral("删除(&D)"));
    cmdExit = button("cmdExit", QStringLiteral("退出(&E)"));
    connect(txtClass, &QLineEdit::textChanged, this,
        [this](const QString& text) { cmdSearch->setEnabled(!TrimBlanks(text).isEmpty()); });
    connect(cmdSearch, &QPushButton::clicked, this, &frmClsMan::Search);
    connect(cmdAdd, &QPushButton::clicked, this, &frmClsMan::Add);
    connect(cmdModify, &QPushButton::clicked, this, &frmClsMan::Modify);
    connect(cmdDel, &QPushButton::clicked, this, &frmClsMan::Delete);
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::close);
    // Enter and a double click open the highlighted row only, as in every list; Modify and Delete
    // are on while a row is highlighted.
    connect(spdClass, &DataGrid::cellDoubleClicked, this, [this](int row, int) {
        if (row >= 1 && row == spdClass->highlightedRow())
            showRowDialog(row);
    });
    connect(
        spdClass->view()->selectionModel(), &QItemSelectionModel::selectionChanged, this, &frmClsMan::followHighlight);
    connect(spdClass, &DataGrid::activeCellChanged, this, &frmClsMan::followHighlight);
    auto* top = new QHBoxLayout;
    top->addWidget(lblTitle);
    top->addWidget(txtClass, 1);
    top->addWidget(cmdSearch);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : { cmdAdd, cmdModify, cmdDel, cmdExit })
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(spdClass, 1);
    layout->addLayout(buttons);
    resize(640, 420);
}

void frmClsMan::showEvent(QShowEvent* event)
{
    // Clearing sends textChanged only when the box held something, so the button states are set
    // outright below rather than left to that signal.
    txtClass->clear();
    spdClass->setMaxRows(0);
    m_found = ResultShape();
    cmdSearch->setEnabled(false);
    cmdAdd->setEnabled(true);
    cmdModify->setEnabled(false);
    cmdDel->setEnabled(false);
    QDialog::showEvent(event);
}

// Enter in the box searches whatever the button's state, and never closes the window.
bool frmClsMan::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtClass && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Search();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmClsMan::Search()
{
    if (TrimBlanks(txtClass->text()).isEmpty())
        return;
    // Upper-casing can send textChanged and so turn the search button on; it is turned off again
    // once the rows are in.
    txtClass->setText(txtClass->text().toUpper());
    // m_searched changes only after a successful read, so a failed one leaves it naming the text
    // whose rows are still on show.
    gResult = FindMaxima(txtClass->text(), m_found);
    if (gResult != 0) {
        ShowDbError();
        return;
    }
    // With a new text the old rows go before the highlight is noted, so nothing is carried over:
    // going from TP3 to TP31 starts afresh, while TP3 searched again after a change can keep its
    // place.
    if (txtClass->text() != m_searched)
        spdClass->setMaxRows(0);
    m_searched = txtClass->text();
    // The rows are told apart by document type, scheme and class.
    const QList<int> keyColumns { 1, 2, 3 };
    const ListHighlight before = HighlightBeforeReload(*spdClass, keyColumns);
    spdClass->setRedraw(false);
    spdClass->setMaxRows(0);
    spdClass->setMaxRows(m_found.recordCount());
    using namespace MaximumValue;
    // Record 0 goes to row 1, and showRowDialog and Delete subtract the 1 again. Sorting or
    // filtering the grid alone would make them act on a different record.
    for (int i = 0; i < m_found.recordCount(); ++i) {
        spdClass->setText(i + 1, 1, GetDocTypeName(m_found.text(DocType, i)));
        spdClass->setText(i + 1, 2, GetClassSchemeName(m_found.text(Scheme, i)));
        spdClass->setText(i + 1, 3, SelectedCellText(m_found.value(Class, i)));
        spdClass->setText(i + 1, 5, SelectedCellText(m_found.value(Max, i)));
    }
    spdClass->setRedraw(true);
    HighlightAfterReload(*spdClass, before, keyColumns);
    cmdAdd->setEnabled(true);
    cmdSearch->setEnabled(false);
    followHighlight();
}

void frmClsMan::followHighlight()
{
    const bool highlighted = spdClass->highlightedRow() > 0;
    cmdModify->setEnabled(highlighted);
    cmdDel->setEnabled(highlighted);
}

void frmClsMan::Add()
{
    gClassEditMode = kClassEditAdd;
    frmClassEdit dialog(this);
    dialog.Form_Load();
    dialog.exec();
    // Runs whatever way the dialog ended, since it may have saved first and been cancelled
    // afterwards. With a blank box Search returns at once, and the new row does not appear.
    Search();
}

void frmClsMan::Modify()
{
    showRowDialog(spdClass->highlightedRow());
}

void frmClsMan::showRowDialog(int row)
{
    // Modify passes highlightedRow() on unchecked, so the case of no highlight is caught here.
    if (row < 1 || row > spdClass->maxRows())
        return;
    gClassEditMode = kClassEditModify;
    frmClassEdit dialog(this);
    dialog.Form_Load();
    // The row comes from m_found and not from the grid, which shows names where the change needs
    // the stored codes.
    dialog.SetRowToChange(MaximumRowOf(m_found, row - 1));
    dialog.exec();
    Search();
}

void frmClsMan::Delete()
{
    const int row = spdClass->highlightedRow();
    if (row < 1)
        return;
    // The question names the row by its texts on show; the deletion itself goes by the stored
    // record.
    if (!AskToDelete(QStringList { spdClass->text(row, 1), spdClass->text(row, 2), spdClass->text(row, 3) }.join(u' ')))
        return;
    // Decided under the row's lock: a maximum another workstation deleted or changed since the search
    // read it is not deleted, and the search runs again.
    const GuardedWrite deleted = DeleteMaximum(m_found, row - 1);
    // Either outcome means the list no longer matches the table; after any other one the rows and
    // the highlight stay.
    if (deleted == GuardedWrite::Written || deleted == GuardedWrite::Refused)
        Search();
}
