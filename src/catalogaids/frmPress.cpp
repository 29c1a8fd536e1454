#include "catalogaids/frmPress.h"

#include "catalogaids/CatalogAidRules.h"
#include "catalogaids/frmPressEdit.h"
#include "commands/ListWindowFrame.h"
#include "core/ErrorReporter.h"
#include "core/GuardedWrite.h"
#include "core/LibDb.h"
#include "core/LoadedRows.h"
#include "core/Messages.h"
#include "core/TextHelpers.h"
#include "core/WindowHelpers.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/FrozenColumns.h"
#include "platform/widgets/HeaderContainer.h"
#include "platform/widgets/HelpPanel.h"
#include "shell/frmMain.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

const QString kCaption = QStringLiteral("出版社管理");
constexpr int kCodeCol = 1;
constexpr int kNameCol = 2;
constexpr int kValueCols = 14;
constexpr int kRowCol = 15;

} // namespace

frmPress::frmPress(QWidget* parent)
    : ModuleWindow(CloseHandler::Consents, parent)
    , m_frame(new ListWindowFrame(*this, kCaption, QStringLiteral("Press")))
{
    setObjectName(QStringLiteral("frmPress"));
    hcPress = m_frame->header();
    spdPress = m_frame->grid();
    picHelp = m_frame->helpPanel();
    m_frame->setColumns(
        { QStringLiteral("出版社代码"), QStringLiteral("出版社名称"), QStringLiteral("出版地"),
            QStringLiteral("邮政编码"), QStringLiteral("电话"), QStringLiteral("传真"), QStringLiteral("FTP"),
            QStringLiteral("URL"), QStringLiteral("EMAIL"), QStringLiteral("联系地址"), QStringLiteral("注册日期"),
            QStringLiteral("国别代码"), QStringLiteral("地区代码"), QStringLiteral("说明"), QStringLiteral("<ROW>") },
        { 9, 17, 14, 8, 10, 10, 14, 14, 14, 17, 10, 8, 8, 20, 0 });
    // The list is wider than the window on a small screen: a publisher's code and name stay in view.
    KeepColumnsInView(*spdPress, 2);
    connect(spdPress, &DataGrid::activeCellChanged, this, [this] {
        if (!m_movingByProgram)
            blnChanged = true;
    });
    connect(m_frame, &ListWindowFrame::rowDoubleClicked, this, &frmPress::ModifyPress);
}

void frmPress::subOperate(const QString& key, short)
{
    if (key == QLatin1String("New"))
        NewPress();
    else if (key == QLatin1String("Modify"))
        ModifyPress(m_frame->selectedRow());
    else if (key == QLatin1String("Delete"))
        DeletePress();
    else if (key == QLatin1String("Search"))
        QuickSearch();
}

void frmPress::Form_Load()
{
    BusyPointer busy;
    if (frmMain* main = MainForm())
        main->cmbSearchPress->setCurrentIndex(0);
    blnChanged = false;
    // Read as stored: the grid shows the list as every select reads text, while Modify and Delete
    // address a row by its key as stored and compare the row with what the list read.
    gResult = LoadPublishers(s_varPress);
    if (gResult != 0) {
        ShowDbError();
        close();
        return;
    }
    m_movingByProgram = true;
    m_frame->fill(AsSelected(s_varPress), kValueCols, true);
    m_movingByProgram = false;
    blnChanged = false;
    m_frame->showLoadedButtons();
    picHelp->setText(QStringLiteral("用于定义出版社的代码，名称，出版地等。\r\n"
                                    "在编目模块中根据出版社代码（ISBN号/ISSN号）可自动生成出版社的名称及出版地。"));
}

void frmPress::focusSearchText()
{
    if (frmMain* main = MainForm())
        main->txtInputPress->setFocus();
}

void frmPress::selectSearchHit(int row)
{
    m_movingByProgram = true;
    spdPress->selectRow(row);
    m_movingByProgram = false;
}

// Enter after Enter walks down the matches; a changed text or field, or a move in the grid, starts
// the walk again at the first row.
void frmPress::QuickSearch()
{
    frmMain* main = MainForm();
    if (!main)
        return;
    const QString text = main->txtInputPress->text();
    if (TrimBlanks(text).isEmpty()) {
        ShowMessage(QStringLiteral("ESC901"));
        focusSearchText();
        return;
    }
    const int col = main->cmbSearchPress->currentIndex() == 0 ? kCodeCol : kNameCol;
    const auto cell = [this, col](int row) { return spdPress->text(row, col); };
    const int firstRow = blnChanged ? 1 : spdPress->activeRow() + 1;
    const int row = FindRowStartingWith(cell, firstRow, spdPress->maxRows(), text);
    if (row > 0) {
        selectSearchHit(row);
        blnChanged = false;
    } else if (blnChanged) {
        ShowMessage(QStringLiteral("E无该出版社！"));
        focusSearchText();
    } else {
        ShowMessage(QStringLiteral("E向下搜索全部完成！"));
    }
}

void frmPress::NewPress()
{
    frmPressEdit dialog(*this);
    dialog.s_Code_DealType = frmPressEdit::kNew;
    dialog.ShowModal();
    m_frame->selectRowWhere(kCodeCol, m_strCode);
}

void frmPress::ModifyPress(int row)
{
    if (row < 1 || row > spdPress->maxRows())
        return;
    spdPress->selectRow(row);
    frmPressEdit dialog(*this);
    dialog.s_Code_DealType = frmPressEdit::kChange;
    dialog.s_PressIndex = spdPress->text(row, kRowCol).toInt();
    dialog.s_varPress = s_varPress;
    dialog.s_storedKey = storedKey(row);
    dialog.s_loaded = loadedRow(row);
    dialog.ShowModal();
}

PressKey frmPress::storedKey(int row) const
{
    return PublisherKeyOf(s_varPress, spdPress->text(row, kRowCol).toInt() - 1);
}

LoadedRow frmPress::loadedRow(int row) const
{
    return PublisherRowOf(s_varPress, spdPress->text(row, kRowCol).toInt() - 1);
}

void frmPress::DeletePress()
{
    const int row = m_frame->selectedRow();
    if (row < 1)
        return;
    if (!m_frame->askDelete(row))
        return;
    BusyPointer busy;
    // Decided under the row's lock: a publisher another workstation deleted or changed since the list
    // read it is not deleted, and the list is read again.
    const GuardedWrite deleted = DeletePublisher(s_varPress, spdPress->text(row, kRowCol).toInt() - 1);
    if (deleted == GuardedWrite::Written || deleted == GuardedWrite::Refused)
        Form_Load();
}
