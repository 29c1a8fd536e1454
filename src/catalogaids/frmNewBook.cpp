#include "catalogaids/frmNewBook.h"

#include "catalogaids/CatalogAidRules.h"
#include "catalogaids/frmNewClsComp.h"
#include "commands/ListWindowFrame.h"
#include "core/CodeLookups.h"
#include "core/CodeTables.h"
#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "core/Messages.h"
#include "core/OperatorSession.h"
#include "core/TextHelpers.h"
#include "core/WindowHelpers.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/HeaderContainer.h"
#include "platform/widgets/HelpPanel.h"
#include "platform/widgets/LibText.h"

namespace {

const QString kCaption = QStringLiteral("新书分类模板管理");
const QString kTemplate = QStringLiteral("N01");
constexpr int kIdRow = 1; // hidden: the scheme id of each column
constexpr int kNameCol = 1;
constexpr int kFirstSchemeCol = 2;

struct ClassCodeRow
{
    QString clsId;
    QString codes;
};

// The dialog's rows as they are written: the scheme's id and the codes upper-cased. A row without
// codes, or whose scheme is not one in use, is not written.
QList<ClassCodeRow> rowsToWrite(const frmNewClsComp& dialog)
{
    QList<ClassCodeRow> rows;
    const DataGrid& grid = *dialog.spdTmpSetTemplate;
    for (int row = 1; row <= grid.maxRows(); ++row) {
        const ClassCodeRow entry { GetClassSchemeId(grid.text(row, 1)), grid.text(row, 2).toUpper() };
        if (!entry.clsId.isEmpty() && !TrimBlanks(entry.codes).isEmpty())
            rows << entry;
    }
    return rows;
}

// The name and rows of a sub-class from the dialog (mode 0 adds one, 1 changes the one in hand);
// false when it was cancelled.
bool askSubClass(QWidget* parent, int mode, QString& name, QList<ClassCodeRow>& rows)
{
    frmNewClsComp dialog(parent);
    dialog.m_intOperMode = mode;
    dialog.Form_Load();
    dialog.exec();
    if (!gDialogOK)
        return false;
    name = dialog.txtName->text();
    rows = rowsToWrite(dialog);
    return true;
}

QString whereSubClass(const QString& code)
{
    return QStringLiteral(" where stat_type_code = ") + QuoteSqlText(kTemplate) + QStringLiteral(" and   sub_stat_code = ")
        + QuoteSqlText(code);
}

short insertCodes(const QString& code, const ClassCodeRow& row)
{
    gSql = QStringLiteral(" insert into stat_cls_comp ( stat_type_code, sub_stat_code,CLS_ID, COMP_CLS ) values ( ")
        + QStringList { QuoteSqlText(kTemplate), QuoteSqlText(code), QuoteSqlText(row.clsId), QuoteSqlText(row.codes) }
              .join(QLatin1Char(','))
        + QStringLiteral(")");
    return LIB_DB_Execute(gSql, 0);
}

} // namespace

frmNewBook::frmNewBook(QWidget* parent)
    : ModuleWindow(CloseHandler::None, parent)
    , m_frame(new ListWindowFrame(*this, kCaption, QStringLiteral("frmNewBook")))
{
    setObjectName(QStringLiteral("frmNewBook"));
    hcfrmNewBook = m_frame->header();
    spdTemplate = m_frame->grid();
    spdTemplate->setObjectName(QStringLiteral("spdTemplate"));
    picHelp = m_frame->helpPanel();
    connect(spdTemplate, &DataGrid::cellClicked, this, [this](int row, int col) {
        if (col != 0 || row <= kIdRow || row > spdTemplate->maxRows())
            return;
        m_selectedRow = row;
        SetButtonEnabled(QStringLiteral("Modify"), true);
        SetButtonEnabled(QStringLiteral("Delete"), true);
        SetButtonEnabled(QStringLiteral("New"), false);
    });
}

void frmNewBook::Form_Load()
{
    BusyPointer busy;
    LoadTemplateGrid();
    ShowTemplateHelp();
    showStartButtons();
}

void frmNewBook::showStartButtons()
{
    m_selectedRow = 0;
    SetButtonEnabled(QStringLiteral("New"), true);
    SetButtonEnabled(QStringLiteral("Modify"), false);
    SetButtonEnabled(QStringLiteral("Delete"), false);
}

void frmNewBook::subOperate(const QString& key, short)
{
    if (key == QLatin1String("New")) {
        subNew();
    } else if (key == QLatin1String("Modify")) {
        ModifyTemplateSub();
    } else if (key == QLatin1String("Delete")) {
        if (ShowMessage(QStringLiteral("QCM003")) == PromptAnswer::Cancel)
            return;
        subDelete();
    }
    LoadTemplateGrid();
    ShowTemplateHelp();
    showStartButtons();
}

void frmNewBook::addSchemeColumn(const QString& clsId)
{
    const int col = spdTemplate->maxCols() + 1;
    spdTemplate->setMaxCols(col);
    spdTemplate->setColumnCaption(col, GetClassSchemeName(clsId));
    spdTemplate->setColumnWidth(col, 20);
    spdTemplate->setText(kIdRow, col, clsId);
}

void frmNewBook::LoadTemplateGrid()
{
    DataGrid& grid = *spdTemplate;
    grid.setRedraw(false);
    grid.setMaxRows(0);
    grid.setMaxRows(1);
    grid.setMaxCols(1);
    grid.setColumnCaption(kNameCol, QStringLiteral("子类名称"));
    grid.setColumnWidth(kNameCol, 20);
    grid.setRowHidden(kIdRow, true);
    grid.setRedraw(true);
    if (LoadStatTypeDetail(kTemplate) != 0)
        return;
    grid.setRedraw(false);
    if (gStatSubCodes.recordCount() == 0) {
        for (int i = 0; i < gClassSchemes.recordCount(); ++i)
            addSchemeColumn(gClassSchemes.text(0, i));
        m_hasSubClasses = false;
        grid.setRedraw(true);
        return;
    }
    grid.setMaxRows(kIdRow + gStatSubCodes.recordCount());
    for (int i = 0; i < gStatSubCodes.recordCount(); ++i) {
        grid.setRowHeader(kIdRow + 1 + i, gStatSubCodes.text(0, i));
        grid.setText(kIdRow + 1 + i, kNameCol, gStatSubCodes.text(1, i));
    }
    for (int i = 0; i < gStatClsIds.recordCount(); ++i)
        addSchemeColumn(gStatClsIds.text(0, i));
    for (int i = 0; i < gStatClsComps.recordCount(); ++i) {
        const QString code = gStatClsComps.text(0, i);
        const QString clsId = gStatClsComps.text(1, i);
        int row = kIdRow + 1;
        while (row <= grid.maxRows() && grid.text(row, 0) != code)
            ++row;
        int col = kFirstSchemeCol;
        while (col <= grid.maxCols() && grid.text(kIdRow, col) != clsId)
            ++col;
        if (row > grid.maxRows() || col > grid.maxCols())
            continue; // a sub-class no longer in use is not shown
        const QString cell = grid.text(row, col);
        const QString codes = gStatClsComps.text(2, i);
        grid.setText(row, col, cell.isEmpty() ? codes : cell + QLatin1Char(',') + codes);
    }
    m_hasSubClasses = true;
    grid.setRedraw(true);
}

void frmNewBook::ShowTemplateHelp()
{
    const int count = m_hasSubClasses ? gStatSubCodes.recordCount() : 0;
    picHelp->setText(QStringLiteral("用于定制新书分类模板，供新书通报使用。\r\n")
        + (count > 0 ? QStringLiteral("当前模板共有子类 ") + QString::number(count) + QStringLiteral(" 个！")
                     : QStringLiteral("目前没有分类模板！")));
}

// A name that exactly one sub-class has already takes the codes into that sub-class; otherwise a
// sub-class with the next code is added. The sub-class and its codes are written together or not
// at all.
void frmNewBook::subNew()
{
    QString name;
    QList<ClassCodeRow> rows;
    if (!askSubClass(this, 0, name, rows))
        return;
    WriteOrReport([&name, &rows]() -> short {
        ResultShape found;
        gSql = QStringLiteral(" select sub_stat_code from stat_type_detl ") + QStringLiteral(" where stat_type_code = ")
            + QuoteSqlText(kTemplate) + QStringLiteral(" and   sub_stat_name = ") + QuoteSqlText(name);
        if (const short status = LIB_DB_Select(gSql, found); status < 0)
            return status;
        QString code;
        if (found.recordCount() == 1) {
            code = found.text(0, 0);
        } else {
            ResultShape codes;
            gSql = QStringLiteral(" select sub_stat_code from stat_type_detl ") + QStringLiteral(" where stat_type_code = ")
                + QuoteSqlText(kTemplate);
            if (const short status = LIB_DB_Select(gSql, codes); status < 0)
                return status;
            QStringList stored;
            for (int i = 0; i < codes.recordCount(); ++i)
                stored << codes.text(0, i);
            code = NextSubClassCode(stored);
            gSql = QStringLiteral(" insert into stat_type_detl (STAT_TYPE_CODE,SUB_STAT_CODE,SUB_STAT_NAME,CODE_USE_FLAG) "
                                  "values( ")
                + QuoteSqlText(kTemplate) + QLatin1Char(',') + QuoteSqlText(code) + QLatin1Char(',') + QuoteSqlText(name)
                + QStringLiteral(",'1' ) ");
            if (const short status = LIB_DB_Execute(gSql, 0); status < 0)
                return status;
        }
        for (const ClassCodeRow& row : rows) {
            ResultShape same;
            gSql = QStringLiteral(" select COMP_CLS from stat_cls_comp ") + whereSubClass(code)
                + QStringLiteral(" and   cls_id = ") + QuoteSqlText(row.clsId) + QStringLiteral(" and   COMP_CLS = ")
                + QuoteSqlText(row.codes);
            if (const short status = LIB_DB_Select(gSql, same); status < 0)
                return status;
            if (same.recordCount() == 0)
                if (const short status = insertCodes(code, row); status < 0)
                    return status;
        }
        return 0;
    });
}

// The dialog's rows replace the codes of the sub-class under every scheme in use; codes under a
// scheme no longer in use cannot be shown in the dialog and stay. Name and codes are written
// together or not at all.
void frmNewBook::ModifyTemplateSub()
{
    const QString code = selectedCode();
    if (code.isEmpty())
        return;
    const int row = m_selectedRow;
    const QString currentName = spdTemplate->text(row, kNameCol);
    gTemplateColumns.clear();
    for (int col = kFirstSchemeCol; col <= spdTemplate->maxCols(); ++col)
        if (FindClassSchemeIndex(spdTemplate->text(kIdRow, col)) >= 0)
            gTemplateColumns.append({ spdTemplate->columnCaption(col), spdTemplate->text(row, col), currentName });
    if (gTemplateColumns.isEmpty())
        gTemplateColumns.append({ QString(), QString(), currentName }); // the name alone
    QString name;
    QList<ClassCodeRow> rows;
    if (!askSubClass(this, 1, name, rows))
        return;
    QStringList schemesInUse;
    for (int i = 0; i < gClassSchemes.recordCount(); ++i)
        schemesInUse << QuoteSqlText(gClassSchemes.text(0, i));
    WriteOrReport([&]() -> short {
        if (!TrimBlanks(name).isEmpty()) {
            gSql = QStringLiteral(" update stat_type_detl ") + QStringLiteral(" set sub_stat_name = ") + QuoteSqlText(name)
                + whereSubClass(code);
            if (const short status = LIB_DB_Execute(gSql, 0); status < 0)
                return status;
        }
        if (!schemesInUse.isEmpty()) {
            gSql = QStringLiteral(" delete from stat_cls_comp ") + whereSubClass(code) + QStringLiteral(" and   cls_id in (")
                + schemesInUse.join(QLatin1Char(',')) + QStringLiteral(")");
            if (const short status = LIB_DB_Execute(gSql, 0); status < 0)
                return status;
        }
        for (const ClassCodeRow& entry : rows)
            if (const short status = insertCodes(code, entry); status < 0)
                return status;
        return 0;
    });
}

QString frmNewBook::selectedCode() const
{
    return m_selectedRow > kIdRow && m_selectedRow <= spdTemplate->maxRows() ? spdTemplate->text(m_selectedRow, 0)
                                                                             : QString();
}

void frmNewBook::subDelete()
{
    const QString code = selectedCode();
    if (code.isEmpty())
        return;
    WriteOrReport([&code]() -> short {
        gSql = QStringLiteral(" delete from stat_cls_comp where stat_type_code = ") + QuoteSqlText(kTemplate)
            + QStringLiteral(" and  sub_stat_code = ") + QuoteSqlText(code);
        if (const short status = LIB_DB_Execute(gSql, 0); status < 0)
            return status;
        gSql = QStringLiteral(" delete from STAT_TYPE_DETL where stat_type_code = ") + QuoteSqlText(kTemplate)
            + QStringLiteral(" and  sub_stat_code = ") + QuoteSqlText(code);
        return LIB_DB_Execute(gSql, 0);
    });
}
