/*
 * Edits the card parameters 25 to 29 in three text boxes, a reader type list and a check box.
 * LoadCardParams reads the stored rows and the reader types, shows them and records what the
 * untouched controls would store; SaveCardParams converts the controls the same way and passes the
 * result on with the loaded set. Fields travel between controls and parameters as a
 * CardParamFields, filled by fields() and shown by showFields(). Save and Cancel are switched on
 * by the operator's edits and off after a load or a successful save.
 */
#include "circulation/frmCurrent.h"

#include "basecodes/CodeLists.h"
#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "core/MessagePrompt.h"
#include "core/Messages.h"
#include "core/WindowHelpers.h"
#include "platform/widgets/HeaderContainer.h"
#include "platform/widgets/HelpPanel.h"
#include "platform/widgets/LibText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("通用借书证参数");

} // namespace

frmCurrent::frmCurrent(QWidget* parent)
    : ModuleWindow(CloseHandler::AsksWhenUnsaved, parent)
    , hcCurrent(new HeaderContainer(kCaption, this))
{
    setObjectName(QStringLiteral("frmCurrent"));
    setWindowTitle(kCaption);
    hcCurrent->setObjectName(QStringLiteral("hcCurrent"));
    createControls();
}

void frmCurrent::createControls()
{
    fraCurrent = new QGroupBox;
    fraCurrent->setObjectName(QStringLiteral("fraCurrent"));
    auto* grid = new QGridLayout(fraCurrent);
    // Labels exist for 25 to 28 only; the check box of 29 carries its description itself.
    for (int code = 25; code <= 28; ++code) {
        auto* label = new QLabel(CardParamDescription(QString::number(code)));
        label->setObjectName(QStringLiteral("lblCurrent_%1").arg(code));
        lblCurrent[code] = label;
    }
    // Code 28 gets no text box, because its value is chosen from the reader types.
    for (int code = 25; code <= 27; ++code) {
        auto* box = new LibText;
        box->setObjectName(QStringLiteral("txtCurrent_%1").arg(code));
        box->setFont(QFont(QStringLiteral("宋体"), 9));
        box->setMaxLength(kParamValueLength);
        // Any change the operator makes counts: typed, pasted, dropped or committed by an input method.
        connect(box, &QLineEdit::textEdited, this, &frmCurrent::edited);
        txtCurrent[code] = box;
    }
    cmbReaderType = new QComboBox;
    cmbReaderType->setObjectName(QStringLiteral("cmbReaderType"));
    cmbReaderType->setEditable(false);
    // activated is emitted only for a choice by the operator, so filling the list or setting its
    // index during a load does not count as an edit.
    connect(cmbReaderType, &QComboBox::activated, this, &frmCurrent::edited);
    chkCurrent = new QCheckBox(CardParamDescription(QStringLiteral("29")));
    chkCurrent->setObjectName(QStringLiteral("chkCurrent"));
    // A click drops 29 from the codes kept as stored, so that the operator's choice counts from
    // then on. Like activated, clicked is not emitted when the program sets the state.
    connect(chkCurrent, &QCheckBox::clicked, this, [this] {
        m_keptAsStored.remove(QStringLiteral("29"));
        edited();
    });
    // Left: the address, this library, the check box; right: the card, the reader type.
    grid->addWidget(lblCurrent[25], 0, 0);
    grid->addWidget(txtCurrent[25], 0, 1);
    grid->addWidget(lblCurrent[26], 0, 2);
    grid->addWidget(txtCurrent[26], 0, 3);
    grid->addWidget(lblCurrent[27], 1, 0);
    grid->addWidget(txtCurrent[27], 1, 1);
    grid->addWidget(lblCurrent[28], 1, 2);
    grid->addWidget(cmbReaderType, 1, 3);
    grid->addWidget(chkCurrent, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(3, 1);

    picHelp = new HelpPanel;
    picHelp->setObjectName(QStringLiteral("picHelp"));
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setSpacing(5);
    // The frame takes 1/1.37 and the help box 1/3.7 of the height they share.
    layout->addWidget(fraCurrent, 270);
    layout->addWidget(picHelp, 100);
    hcCurrent->setContent(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 5, 5);
    outer->addWidget(hcCurrent);
}

void frmCurrent::edited()
{
    SetSaveAndCancel(true);
}

CardParamFields frmCurrent::fields() const
{
    CardParamFields f;
    f.address = txtCurrent[25]->text();
    f.cardId = txtCurrent[26]->text();
    f.libraryId = txtCurrent[27]->text();
    // This is a position in the list, -1 when nothing is chosen; it has a meaning only together
    // with m_readerTypeCodes.
    f.readerType = cmbReaderType->currentIndex();
    f.lendOffline = chkCurrent->isChecked();
    f.keptAsStored = m_keptAsStored;
    return f;
}

// The setters used here do not emit the signals connected to edited(), so showing loaded values
// leaves Save and Cancel alone.
void frmCurrent::showFields(const CardParamFields& f)
{
    txtCurrent[25]->setText(f.address);
    txtCurrent[26]->setText(f.cardId);
    txtCurrent[27]->setText(f.libraryId);
    cmbReaderType->setCurrentIndex(f.readerType);
    chkCurrent->setChecked(f.lendOffline);
    // Carried along with the controls so that fields() hands back the same set until the check box
    // is clicked.
    m_keptAsStored = f.keptAsStored;
}

void frmCurrent::Form_Load()
{
    ShowCardParamsHelp();
    // The result can be ignored here, since a failed load has already reported the error and
    // closed the window.
    LoadCardParams();
}

void frmCurrent::ShowCardParamsHelp()
{
    picHelp->setText(QStringLiteral("用于设置用户图书馆的通用借书证参数。"));
}

// Used for opening, for Cancel and after a refused save. It returns false once it has called
// close(), so nothing may be done with the window's values after that.
bool frmCurrent::LoadCardParams()
{
    SetWaitCursor();
    // The rows as stored: values with their blanks, NULL apart, so that a save can tell what it changed.
    ParamSetAsLoaded params;
    gResult = LoadParamSet(CardParamCondition(), params);
    if (gResult < 0) {
        ShowDbError();
        close();
        return false;
    }
    // Without the reader types the window could show no choice for code 28, and a save would store
    // whatever the empty controls hold over the stored values: it closes as for the parameters.
    QList<CodeAndName> readerTypes;
    gResult = LoadReaderTypeNames(readerTypes);
    if (gResult < 0) {
        ShowDbError();
        close();
        return false;
    }
    // The codes and the list entries are filled side by side, so entry i of the list stands for
    // code i. Both are cleared first, or a reload would append the types a second time.
    m_readerTypeCodes.clear();
    cmbReaderType->clear();
    for (const CodeAndName& type : std::as_const(readerTypes)) {
        m_readerTypeCodes.append(type.code);
        cmbReaderType->addItem(type.name);
    }
    // Replaced only now that both reads have succeeded, so the parameters never stand beside a
    // reader type list that failed to load.
    m_params = params;
    showFields(ShowCardParams(m_params.values(), m_readerTypeCodes));
    // Must follow showFields, because it reads the controls back. Going through the same
    // conversion as a save gives a baseline in the same form as the values a save passes on.
    m_params.untouched = StoredCardParams(fields(), m_readerTypeCodes, m_params.values());
    SetSaveAndCancel(false);
    RestoreDefaultCursor();
    return true;
}

// Only Save and Cancel are handled; other toolbar keys do nothing here.
void frmCurrent::subOperate(const QString& key, short)
{
    if (key == QLatin1String("Save"))
        SaveCardParams();
    else if (key == QLatin1String("Cancel"))
        CancelCardParams();
}

void frmCurrent::SaveCardParams()
{
    // The conversion also receives the loaded values, because fields() names codes that are to be
    // kept as stored.
    switch (SaveParamSet(m_params, StoredCardParams(fields(), m_readerTypeCodes, m_params.values()))) {
    case ParamSave::Saved:
        SetSaveAndCancel(false);
        break;
    case ParamSave::Refused:
        LoadCardParams(); // the values as stored now; the edits are dropped
        break;
    // Nothing is reloaded in these two cases: the edits stay in the controls, and Save and Cancel
    // stay on for another try.
    case ParamSave::Unstorable:
    case ParamSave::Failed:
        break;
    }
}

void frmCurrent::CancelCardParams()
{
    // Cancel in the prompt calls off the discarding, and the edits remain; any other answer reads
    // the stored values again instead of restoring the earlier ones from memory.
    if (ShowMessage(QStringLiteral("WCM001")) == PromptAnswer::Cancel)
        return;
    LoadCardParams();
}
