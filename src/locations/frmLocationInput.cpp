/*
 * Fills the picker from the stored locations and turns the operator's choice back into one list
 * box of the location editor. ShowModal loads before it runs the dialog, so intIndex must be set
 * by then. The load splits the codes that frmLocation::listCodes gives for that box and puts each
 * stored location on the used or unused side by its exact code. OK hands codes and names together
 * to the editor's panel and sets "Save"; after a failed load it ends as a rejection and changes
 * nothing.
 */
#include "locations/frmLocationInput.h"

#include "core/ErrorReporter.h"
#include "core/WindowHelpers.h"
#include "locations/LocationDetails.h"
#include "locations/LocationLists.h"
#include "locations/LocationPanel.h"
#include "locations/frmLocation.h"
#include "platform/widgets/LibText.h"
#include "platform/widgets/TwoListPicker.h"
#include "shell/ModuleWindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kSeparator = QStringLiteral(",");

} // namespace

frmLocationInput::frmLocationInput(frmLocation& location, QWidget* parent)
    : QDialog(parent ? parent : &location)
    , picker(new TwoListPicker(this))
    , m_location(location)
{
    setObjectName(QStringLiteral("frmLocationInput"));
    setWindowTitle(QStringLiteral("馆藏地管理"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    picker->setCaptions(
        QStringLiteral("已使用的馆藏地："), QStringLiteral("未使用的馆藏地："), QStringLiteral("所有馆藏地"));
    // Aliases of widgets the picker created in the initializer list, so the picker must exist
    // before they are set.
    lblUse = picker->lblUse;
    lstUse = picker->lstUse;
    cmdUse = picker->cmdUse;
    cmdUnuse = picker->cmdNoUse;
    lblUnuse = picker->lblNoUse;
    lstUnuse = picker->lstNoUse;
    chkAllLocation = picker->chkAll;
    cmdUnuse->setObjectName(QStringLiteral("cmdUnuse"));
    lblUnuse->setObjectName(QStringLiteral("lblUnuse"));
    lstUnuse->setObjectName(QStringLiteral("lstUnuse"));
    chkAllLocation->setObjectName(QStringLiteral("chkAllLocation"));

    const OkCancelButtons okCancel = MakeOkCancelButtons(this, QStringLiteral("cmdOk"));
    cmdOk = okCancel.ok;
    cmdCancel = okCancel.cancel;
    connect(cmdOk, &QPushButton::clicked, this, &frmLocationInput::cmdOk_Click);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picker, 1);
    layout->addLayout(okCancel.row);
    resize(353, 246); // 5295 by 3690 twips
}

void frmLocationInput::ShowModal()
{
    LoadLocationChoices();
    CenterForm(this);
    exec();
}

void frmLocationInput::LoadLocationChoices()
{
    // Emptied before the read, so a failure cannot leave entries of an earlier load standing.
    picker->clearEntries();
    // Codes as stored: the lists name locations exactly.
    m_loaded = LoadLocationNames(m_varLocaNames) >= 0;
    if (!m_loaded)
        ShowDbError();
    if (m_loaded) {
        // The box stands for codes: of two locations of one name, only the one it holds is used.
        const QStringList listed = m_location.listCodes(intIndex).split(kSeparator);
        // With "A,C" held and A, B, C stored, A and C go left and B goes right. A held code that
        // no stored location has matches nothing and appears on neither side.
        for (const NamedLocation& location : m_varLocaNames) {
            if (listed.contains(location.code))
                picker->addUsed(location.code, location.name);
            else
                picker->addUnused(location.code, location.name);
        }
        // A new location lends, returns and fines at itself: its name is not stored yet.
        if (m_location.m_intMode == LocationMode::New)
            picker->addUsed(m_location.fraList->text(0), m_location.fraList->text(1));
    }
    picker->disableButtons();
}

void frmLocationInput::cmdOk_Click()
{
    // Without the names the lists say nothing of the box: it keeps its text.
    if (!m_loaded || intIndex < 9 || intIndex > 11) {
        reject();
        return;
    }
    QStringList codes;
    QStringList names;
    // The tick overrides the left list: the result is every location as read, without the entry a
    // new location has for itself.
    if (picker->allChecked()) {
        for (const NamedLocation& location : m_varLocaNames) {
            codes.append(location.code);
            names.append(location.name);
        }
    } else {
        codes = picker->usedCodes();
        names = picker->usedNames();
    }
    // Name i belongs to code i; the codes go along because two locations may share a name.
    m_location.fraList->setList(intIndex, codes, names.join(kSeparator));
    ModuleWindow::SetButtonEnabled(QStringLiteral("Save"), m_location.fraList->saveAllowed());
    accept();
}
