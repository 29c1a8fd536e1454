#include "catalogaids/frmNewBook.h"

#include "catalogaids/CatalogAidRules.h"
#include "catalogaids/frmNewClsComp.h"
#include "commands/ListWindowFrame.h"
#include "core/CodeLookups.h"
#include "core/CodeTables.h"
#include "core/ErrorReporter.h"
#include "core/GuardedWrite.h"
#include "core/LibDb.h"
#include "core/LoadedRows.h"
#include "core/Messages.h"
#include "core/OperatorSession.h"
#include "core/TextHelpers.h"
#include "core/WindowHelpers.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/HeaderContainer.h"
#include "platform/widgets/HelpPanel.h"
#include "platform/widgets/LibText.h"

#include <QMap>

#include <algorithm>

namespace {

const QString kCaption = QStringLiteral("新书分类模板管理");
const QString kTemplate = QStringLiteral("N01");
constexpr int kIdRow = 1; // hidden: the scheme id of each column
constexpr int kNameCol = 1;
constexpr int kFirstSchemeCol = 2;

const QString kSubColumns = QStringLiteral("stat_type_code,sub_stat_code,sub_stat_name,code_use_flag");
const QString kCodeColumns = QStringLiteral("stat_type_code,sub_stat_code,cls_id,comp_cls");
// Columns of the rows as read.
constexpr int kSubCode = 1;
constexpr int kSubName = 2;
constexpr int kSubInUse = 3;
constexpr int kCodeSub = 1;
constexpr int kCodeScheme = 2;
constexpr int kCodeText = 3;

// One row of the dialog: its scheme's id, and its class codes as typed and as stored (upper-cased).
struct ClassCodeRow
{
    QString clsId;
    QString typed;
    QString codes;
};

// The dialog's rows that can be written: a row without codes, or whose scheme is not one in use, is not.
QList<ClassCodeRow> dialogRows(const frmNewClsComp& dialog)
{
    QList<ClassCodeRow> rows;
    const DataGrid& grid = *dialog.spdTmpSetTemplate;
    for (int row = 1; row <= grid.maxRows(); ++row) {
        const ClassCodeRow entry { GetClassSchemeId(grid.text(row, 1)), grid.text(row, 2),
            grid.text(row, 2).toUpper() };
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
    rows = dialogRows(dialog);
    return true;
}

// The sub-class of the template by its code as stored.
QString subClassCondition(const QString& code)
{
    return QStringLiteral("stat_type_code = ") + QuoteSqlText(kTemplate) + QStringLiteral(" and   sub_stat_code = ")
        + QuoteSqlText(code);
}

QString whereSubClass(const QString& code)
{
    return QStringLiteral(" where ") + subClassCondition(code);
}

short insertCodes(const QString& code, const QString& clsId, const QString& codes)
{
    gSql = QStringLiteral(" insert into stat_cls_comp ( stat_type_code, sub_stat_code,CLS_ID, COMP_CLS ) values ( ")
        + QStringList { QuoteSqlText(kTemplate), QuoteSqlText(code), QuoteSqlText(clsId), QuoteSqlText(codes) }.join(
            QLatin1Char(','))
        + QStringLiteral(")");
    return LIB_DB_Execute(gSql, 0);
}

// Every row of the answer as stored, each a list of its values.
QVector<QVector<QVariant>> storedRows(const ResultShape& rows)
{
    QVector<QVector<QVariant>> all;
    for (int i = 0; i < rows.recordCount(); ++i) {
        QVector<QVariant> values;
        for (int c = 0; c < rows.fieldCount(); ++c)
            values.append(rows.value(c, i));
        all.append(values);
    }
    return all;
}

// The class-code rows of the sub-class, as stored, in a set order (for a compare of two readings).
QVector<QVector<QVariant>> codesOf(const ResultShape& codes, const QString& subCode)
{
    QVector<QVector<QVariant>> rows;
    for (const QVector<QVariant>& row : storedRows(codes))
        if (row.value(kCodeSub).toString() == subCode)
            rows.append(row);
    std::sort(rows.begin(), rows.end(), [](const QVector<QVariant>& a, const QVector<QVariant>& b) {
        return std::lexicographical_compare(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
            [](const QVariant& x, const QVariant& y) { return x.toString() < y.toString(); });
    });
    return rows;
}

// The template's tables locked in one order everywhere (sub-classes, then their codes), so that two
// workstations saving the template wait for each other and never for each other in turn.
short lockTemplate()
{
    if (LockTableForCheck(QStringLiteral("stat_type_detl")) < 0)
        return -1;
    return LockTableForCheck(QStringLiteral("stat_cls_comp"));
}

// The schemes the rows name are still stored (another workstation may have deleted one since the
// code caches were loaded).
short requireSchemes(const QList<ClassCodeRow>& rows, WriteRefusal& refusal)
{
    for (const ClassCodeRow& row : rows) {
        if (RequireRowStored(QStringLiteral("classifica_code"), QStringLiteral("cls_id=") + QuoteSqlText(row.clsId),
                QStringLiteral("分类法“%1”").arg(GetClassSchemeName(row.clsId)), refusal)
            < 0)
            return -1;
        if (refusal)
            return 0;
    }
    return 0;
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

// The template as stored, read once for the grid and for what Modify and Delete compare under their
// lock: the sub-classes (those in use are shown, by code) and their class codes.
bool frmNewBook::readTemplate()
{
    const QString where = QStringLiteral(" WHERE stat_type_code=") + QuoteSqlText(kTemplate);
    return SelectAsStoredOrReport(QStringLiteral("SELECT ") + kSubColumns + QStringLiteral(" FROM stat_type_detl")
                   + where + QStringLiteral(" ORDER BY sub_stat_code"),
               m_subClasses)
        == 0
        && SelectAsStoredOrReport(QStringLiteral("SELECT ") + kCodeColumns + QStringLiteral(" FROM stat_cls_comp")
                   + where + QStringLiteral(" ORDER BY sub_stat_code"),
               m_codes)
        == 0;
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
    m_rowCodes.clear();
    m_hasSubClasses = false;
    if (!readTemplate())
        return;
    grid.setRedraw(false);
    QList<int> inUse;
    for (int i = 0; i < m_subClasses.recordCount(); ++i)
        if (m_subClasses.text(kSubInUse, i) == QLatin1String("1"))
            inUse.append(i);
    if (inUse.isEmpty()) {
        for (int i = 0; i < gClassSchemes.recordCount(); ++i)
            addSchemeColumn(gClassSchemes.text(0, i));
        grid.setRedraw(true);
        return;
    }
    grid.setMaxRows(kIdRow + int(inUse.size()));
    for (int k = 0; k < inUse.size(); ++k) {
        m_rowCodes.append(m_subClasses.text(kSubCode, inUse[k]));
        grid.setRowHeader(kIdRow + 1 + k, SelectedCellText(m_rowCodes.last()));
        grid.setText(kIdRow + 1 + k, kNameCol, SelectedCellText(m_subClasses.value(kSubName, inUse[k])));
    }
    QStringList schemes;
    for (int i = 0; i < m_codes.recordCount(); ++i)
        if (!schemes.contains(m_codes.text(kCodeScheme, i)))
            schemes.append(m_codes.text(kCodeScheme, i));
    schemes.sort();
    for (const QString& clsId : std::as_const(schemes))
        addSchemeColumn(clsId);
    for (int i = 0; i < m_codes.recordCount(); ++i) {
        const int row = int(m_rowCodes.indexOf(m_codes.text(kCodeSub, i))) + kIdRow + 1;
        const int col = int(schemes.indexOf(m_codes.text(kCodeScheme, i))) + kFirstSchemeCol;
        if (row <= kIdRow)
            continue; // a sub-class no longer in use is not shown
        const QString cell = grid.text(row, col);
        const QString codes = m_codes.text(kCodeText, i);
        grid.setText(row, col, cell.isEmpty() ? codes : cell + QLatin1Char(',') + codes);
    }
    m_hasSubClasses = true;
    grid.setRedraw(true);
}

void frmNewBook::ShowTemplateHelp()
{
    const int count = m_hasSubClasses ? int(m_rowCodes.size()) : 0;
    picHelp->setText(QStringLiteral("用于定制新书分类模板，供新书通报使用。\r\n")
        + (count > 0 ? QStringLiteral("当前模板共有子类 ") + QString::number(count) + QStringLiteral(" 个！")
                     : QStringLiteral("目前没有分类模板！")));
}

// A name that exactly one sub-class has already takes the codes into that sub-class; otherwise a
// sub-class with the next code is added. Both are decided under the template's lock, so two
// workstations never take one code. The sub-class and its codes are written together or not at all.
void frmNewBook::subNew()
{
    QString name;
    QList<ClassCodeRow> rows;
    if (!askSubClass(this, 0, name, rows))
        return;
    const auto check = [&rows](WriteRefusal& refusal) -> short {
        if (lockTemplate() < 0)
            return -1;
        return requireSchemes(rows, refusal);
    };
    WriteChecked(check, [&name, &rows]() -> short {
        ResultShape found;
        gSql = QStringLiteral(" select sub_stat_code from stat_type_detl ") + QStringLiteral(" where stat_type_code = ")
            + QuoteSqlText(kTemplate) + QStringLiteral(" and   sub_stat_name = ") + QuoteSqlText(name);
        if (const short status = LIB_DB_SelectAsStored(gSql, found); status < 0)
            return status;
        QString code;
        if (found.recordCount() == 1) {
            code = found.text(0, 0);
        } else {
            ResultShape codes;
            gSql = QStringLiteral(" select sub_stat_code from stat_type_detl ")
                + QStringLiteral(" where stat_type_code = ") + QuoteSqlText(kTemplate);
            if (const short status = LIB_DB_SelectAsStored(gSql, codes); status < 0)
                return status;
            QStringList stored;
            for (int i = 0; i < codes.recordCount(); ++i)
                stored << codes.text(0, i);
            code = NextSubClassCode(stored);
            gSql = QStringLiteral(
                       " insert into stat_type_detl (STAT_TYPE_CODE,SUB_STAT_CODE,SUB_STAT_NAME,CODE_USE_FLAG) "
                       "values( ")
                + QuoteSqlText(kTemplate) + QLatin1Char(',') + QuoteSqlText(code) + QLatin1Char(',')
                + QuoteSqlText(name) + QStringLiteral(",'1' ) ");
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
                if (const short status = insertCodes(code, row.clsId, row.codes); status < 0)
                    return status;
        }
        return 0;
    });
}

LoadedRow frmNewBook::loadedSubClass(const QString& code) const
{
    const int i = m_subClasses.findRow(kSubCode, code);
    return LoadedRowOf(QStringLiteral("stat_type_detl"), kSubColumns, subClassCondition(code), m_subClasses, i);
}

// Under the template's lock: the sub-class and its class codes are as this window read them. Deleted
// or changed meanwhile, the save is refused and the window reads the template again.
short frmNewBook::requireSubClassAsLoaded(const QString& code, WriteRefusal& refusal) const
{
    if (lockTemplate() < 0)
        return -1;
    const QString what = QStringLiteral("子类“%1”").arg(SelectedCellText(code));
    if (RequireRowAsLoaded(loadedSubClass(code), what, refusal) < 0 || refusal)
        return refusal ? 0 : -1;
    ResultShape now;
    gSql = QStringLiteral("SELECT ") + kCodeColumns + QStringLiteral(" FROM stat_cls_comp") + whereSubClass(code);
    if (LIB_DB_SelectAsStored(gSql, now) < 0)
        return -1;
    const QVector<QVector<QVariant>> read = codesOf(now, code);
    const QVector<QVector<QVariant>> loaded = codesOf(m_codes, code);
    bool same = read.size() == loaded.size();
    for (int i = 0; same && i < read.size(); ++i)
        same = SameStoredValues(read[i], loaded[i]);
    if (!same)
        refusal = RefuseWith(ChangedElsewhereMessage(what));
    return 0;
}

// The dialog's rows replace the codes of the sub-class under each scheme in use whose codes the
// operator changed; codes under a scheme left as shown stay as stored, and codes under a scheme no
// longer in use cannot be shown in the dialog and stay. The name is written when changed. Name and
// codes are written together or not at all, under the template's lock, and only while the sub-class
// is as this window read it.
void frmNewBook::ModifyTemplateSub()
{
    const QString code = selectedCode();
    if (code.isEmpty())
        return;
    const int row = m_selectedRow;
    const QString currentName = spdTemplate->text(row, kNameCol);
    gTemplateColumns.clear();
    QMap<QString, QString> shown; // the codes shown per scheme in use
    for (int col = kFirstSchemeCol; col <= spdTemplate->maxCols(); ++col) {
        const QString clsId = spdTemplate->text(kIdRow, col);
        if (FindClassSchemeIndex(clsId) < 0)
            continue;
        shown.insert(clsId, spdTemplate->text(row, col));
        gTemplateColumns.append({ spdTemplate->columnCaption(col), spdTemplate->text(row, col), currentName });
    }
    if (gTemplateColumns.isEmpty())
        gTemplateColumns.append({ QString(), QString(), currentName }); // the name alone
    QString name;
    QList<ClassCodeRow> rows;
    if (!askSubClass(this, 1, name, rows))
        return;
    QMap<QString, QList<ClassCodeRow>> wanted;
    for (const ClassCodeRow& entry : std::as_const(rows))
        wanted[entry.clsId].append(entry);
    QStringList changedSchemes;
    QList<ClassCodeRow> written;
    for (int i = 0; i < gClassSchemes.recordCount(); ++i) {
        const QString clsId = gClassSchemes.text(0, i);
        const QList<ClassCodeRow> now = wanted.value(clsId);
        const QString before = shown.value(clsId);
        const bool same = now.isEmpty() ? TrimBlanks(before).isEmpty() : now.size() == 1 && now[0].typed == before;
        if (!same) {
            changedSchemes.append(clsId);
            written.append(now);
        }
    }
    const bool nameChanged = name != currentName && !TrimBlanks(name).isEmpty();
    const auto check = [&](WriteRefusal& refusal) -> short {
        if (requireSubClassAsLoaded(code, refusal) < 0)
            return -1;
        return refusal ? 0 : requireSchemes(written, refusal);
    };
    WriteChecked(check, [&]() -> short {
        if (nameChanged) {
            gSql = QStringLiteral(" update stat_type_detl ") + QStringLiteral(" set sub_stat_name = ")
                + QuoteSqlText(name) + whereSubClass(code);
            if (const short status = LIB_DB_Execute(gSql, 0); status < 0)
                return status;
        }
        for (const QString& clsId : std::as_const(changedSchemes)) {
            gSql = QStringLiteral(" delete from stat_cls_comp ") + whereSubClass(code)
                + QStringLiteral(" and   cls_id = ") + QuoteSqlText(clsId);
            if (const short status = LIB_DB_Execute(gSql, 0); status < 0)
                return status;
        }
        for (const ClassCodeRow& entry : std::as_const(written))
            if (const short status = insertCodes(code, entry.clsId, entry.codes); status < 0)
                return status;
        return 0;
    });
}

QString frmNewBook::selectedCode() const
{
    const int index = m_selectedRow - kIdRow - 1;
    return index >= 0 && index < m_rowCodes.size() ? m_rowCodes[index] : QString();
}

// The codes go first, then the sub-class, in one transaction, only while both are as this window read
// them.
void frmNewBook::subDelete()
{
    const QString code = selectedCode();
    if (code.isEmpty())
        return;
    WriteChecked([&](WriteRefusal& refusal) { return requireSubClassAsLoaded(code, refusal); },
        [&code]() -> short {
            gSql = QStringLiteral(" delete from stat_cls_comp where stat_type_code = ") + QuoteSqlText(kTemplate)
                + QStringLiteral(" and  sub_stat_code = ") + QuoteSqlText(code);
            if (const short status = LIB_DB_Execute(gSql, 0); status < 0)
                return status;
            gSql = QStringLiteral(" delete from STAT_TYPE_DETL where stat_type_code = ") + QuoteSqlText(kTemplate)
                + QStringLiteral(" and  sub_stat_code = ") + QuoteSqlText(code);
            return LIB_DB_Execute(gSql, 0);
        });
}
