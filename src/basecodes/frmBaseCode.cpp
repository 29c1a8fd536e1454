/*
 * Builds a tab control with one tab for each table in BaseCodeTables() and leaves the work to a
 * CodeTableFrame. Loading at the opening, toolbar commands and tab changes are handed straight on
 * to that frame.
 */
#include "basecodes/frmBaseCode.h"

#include "basecodes/BaseCodeTables.h"
#include "basecodes/CodeTableFrame.h"
#include "core/WindowHelpers.h"
#include "platform/widgets/HeaderContainer.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("系统基本代码管理");

} // namespace

frmBaseCode::frmBaseCode(QWidget* parent)
    : ModuleWindow(CloseHandler::AsksWhenUnsaved, parent)
    , hcBaseCode(new HeaderContainer(kCaption, this))
    , sstBaseCode(new QTabWidget)
    , m_frame(new CodeTableFrame(*this, *sstBaseCode))
{
    setObjectName(QStringLiteral("frmBaseCode"));
    setWindowTitle(kCaption);
    hcBaseCode->setObjectName(QStringLiteral("hcBaseCode"));
    sstBaseCode->setObjectName(QStringLiteral("sstBaseCode"));
    hcBaseCode->setContent(sstBaseCode);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 5, 5);
    layout->addWidget(hcBaseCode);
    // A table's position in BaseCodeTables() becomes its tab index, the number that grid() and the
    // load order in Form_Load go by.
    for (const CodeTableDef& def : BaseCodeTables())
        m_frame->addTable(def);
    setTabControl(sstBaseCode);
}

DataGrid* frmBaseCode::grid(int tab) const
{
    return m_frame->grid(tab);
}

void frmBaseCode::Form_Load()
{
    SetWaitCursor();
    QList<int> order;
    for (int tab = 0; tab < m_frame->tabCount(); ++tab)
        order.append(tab);
    // The result can go unused: a load that fails has closed the window by then, and the cursor is
    // restored either way.
    m_frame->open(order);
    RestoreDefaultCursor();
}

void frmBaseCode::subOperate(const QString& key, short)
{
    m_frame->subOperate(key);
}

void frmBaseCode::sstBaseCode_Click(short PreviousTab)
{
    m_frame->tabClicked(PreviousTab);
}
