/*
 * Keeps an ordered pick list of locations for each of the six businesses, one per tab, and writes
 * back the lists that differ from what was read. LoadLocationSort reads each stored order into
 * m_loaded and fills the pickers from it and from the cached gLocations. A change in a picker
 * turns on "Save" and "Cancel"; SaveLocationSort compares the pickers with m_loaded, passes the
 * differing lists to SaveBusinessOrders and then loads again. m_loadedAll ties the two together: a
 * save needs a load that got through all six.
 */
#include "locations/frmLocationSort.h"

#include "core/CodeLookups.h"
#include "core/CodeTables.h"
#include "core/ErrorReporter.h"
#include "core/MessagePrompt.h"
#include "core/Messages.h"
#include "core/WindowHelpers.h"
#include "locations/LocationDetails.h"
#include "platform/widgets/HeaderContainer.h"
#include "platform/widgets/HelpPanel.h"
#include "platform/widgets/TwoListPicker.h"

#include <QCheckBox>
#include <QSet>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("业务馆藏地调整");
const char* const kTabCaptions[frmLocationSort::kBusinesses]
    = { " 采访 ", " 编目 ", " 典藏 ", " 流通 ", " 期刊 ", "OPAC" };
const QString kIncompleteLoad = QStringLiteral("馆藏地列表没有完整读出，请取消后重新读取再保存。");

} // namespace

QString LocationSortEntryText(const QString& code)
{
    // leftJustified pads but does not cut: "A01" gets three blanks before its name, while a code
    // of six or more characters is followed by the name directly.
    return code.leftJustified(6, QLatin1Char(' ')) + GetLocationName(code);
}

frmLocationSort::frmLocationSort(QWidget* parent)
    : ModuleWindow(CloseHandler::AsksWhenUnsaved, parent)
    , hcLocationSort(new HeaderContainer(kCaption, this))
    , sstLocationSort(new QTabWidget)
{
    setObjectName(QStringLiteral("frmLocationSort"));
    setWindowTitle(kCaption);
    hcLocationSort->setObjectName(QStringLiteral("hcLocationSort"));
    sstLocationSort->setObjectName(QStringLiteral("sstLocationSort"));
    for (int b = 0; b < kBusinesses; ++b) {
        auto* page = new QWidget;
        const QString suffix = QStringLiteral("_%1").arg(b);
        page->setObjectName(QStringLiteral("fraLocationSort") + suffix);
        picker[b] = new TwoListPicker;
        picker[b]->setCaptions(QStringLiteral("已使用的馆藏地："), QStringLiteral("未使用的馆藏地："), QString());
        picker[b]->setNameSuffix(suffix);
        picker[b]->setOrderButtonsShown(true);
        picker[b]->chkAll->hide();
        picHelp[b] = new HelpPanel;
        picHelp[b]->setObjectName(QStringLiteral("picHelp") + suffix);
        // The frame takes 1/1.41 of the tab's free height, the help box 1/3.43.
        auto* layout = new QVBoxLayout(page);
        // The stretch factors add up to 484: 343/484 is about 0.71, or 1/1.41, and 141/484 about
        // 0.29, or 1/3.43.
        layout->addWidget(picker[b], 343);
        layout->addWidget(picHelp[b], 141);
        sstLocationSort->addTab(page, QString::fromUtf8(kTabCaptions[b]));
        // Even a change that puts the old order back turns both on; the save then finds no
        // difference and writes nothing.
        connect(picker[b], &TwoListPicker::listsChanged, this, [] {
            SetButtonEnabled(QStringLiteral("Save"), true);
            SetButtonEnabled(QStringLiteral("Cancel"), true);
        });
    }
    hcLocationSort->setContent(sstLocationSort);
    setTabControl(sstLocationSort);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 5, 5);
    outer->addWidget(hcLocationSort);
}

void frmLocationSort::Form_Load()
{
    sstLocationSort->setCurrentIndex(0);
    LoadLocationSort();
    ShowLocationSortHelp();
}

void frmLocationSort::LoadLocationSort()
{
    BusyPointer busy;
    // Cleared before the first read and set after the last, so an early return at any business
    // leaves it false.
    m_loadedAll = false;
    for (int b = 0; b < kBusinesses; ++b) {
        picker[b]->clearEntries();
        // As stored: a code addresses its location exactly, and a save compares the rows it read.
        BusinessOrder order;
        // The rest stays as it was; the save is refused until a load reads all six.
        if (LoadBusinessOrder(b, order) < 0) {
            ShowDbError();
            return;
        }
        m_loaded[b] = order;
        // The stored order sets the left list, the cache order the right one: with C, A stored and
        // A, B, C cached, the left shows C, A and the right B. A listed code that the cache lacks
        // still stands on the left.
        const QSet<QString> listed(order.codes.begin(), order.codes.end());
        for (const QString& code : order.codes)
            picker[b]->addUsed(code, LocationSortEntryText(code));
        for (int i = 0; i < gLocations.recordCount(); ++i) {
            const QString code = gLocations.text(0, i);
            if (!listed.contains(code))
                picker[b]->addUnused(code, LocationSortEntryText(code));
        }
        picker[b]->disableButtons();
    }
    m_loadedAll = true;
    // Comes after the filling, so that whatever the pickers signalled meanwhile does not count as
    // a change by the operator.
    SetButtonEnabled(QStringLiteral("Save"), false);
    SetButtonEnabled(QStringLiteral("Cancel"), false);
}

QStringList frmLocationSort::usedCodes(int business) const
{
    return picker[business]->usedCodes();
}

void frmLocationSort::subOperate(const QString& key, short)
{
    if (key == QLatin1String("Save"))
        SaveLocationSort();
    else if (key == QLatin1String("Cancel"))
        CancelLocationSort();
}

void frmLocationSort::SaveLocationSort()
{
    if (!m_loadedAll) {
        MsgBox(kIncompleteLoad, PromptButtons::Ok, PromptIcon::Warning, kCaption);
        return;
    }
    // Only the businesses whose list the operator changed are written; the others keep their rows as
    // they are stored, whoever stored them.
    QList<BusinessOrderChange> changes;
    for (int b = 0; b < kBusinesses; ++b) {
        const QStringList codes = picker[b]->usedCodes();
        // The lists are compared position by position, so a new order alone is a change: A, B as
        // read against B, A in the picker. The rows as read go along for the comparison with what
        // is stored now.
        if (codes != m_loaded[b].codes)
            changes << BusinessOrderChange { b, m_loaded[b], codes };
    }
    // Starts as Written so that a save without changes takes the path of a successful one: the
    // lists are read again and "Save" and "Cancel" go off.
    GuardedWrite written = GuardedWrite::Written;
    if (!changes.isEmpty()) {
        BusyPointer busy;
        written = SaveBusinessOrders(changes);
    }
    // Refused over lists changed or locations deleted meanwhile: the lists as they are now.
    if (written == GuardedWrite::Refused)
        LoadLocationSort();
    // After a failure other than a refusal nothing is read again, so the operator's lists stay in
    // the pickers for another try.
    if (written != GuardedWrite::Written)
        return;
    // What was written is read back, so that the next save compares the rows as they are stored.
    LoadLocationSort();
}

void frmLocationSort::CancelLocationSort()
{
    if (ShowMessage(QStringLiteral("WCM001")) == PromptAnswer::Cancel)
        return;
    LoadLocationSort();
}

void frmLocationSort::ShowLocationSortHelp()
{
    const QString help = QStringList {
        QStringLiteral("根据图书馆业务操作，如采访、编目、典藏、流通、期刊等，"),
        QStringLiteral("可定义馆藏地的排列顺序（在业务操作时，下拉框中所排列的顺序）。"),
        QStringLiteral("同时还可指定馆藏地是否在业务窗口中出现。"),
    }
                             .join(QStringLiteral("\r\n"));
    for (HelpPanel* panel : picHelp)
        panel->setText(help);
}
