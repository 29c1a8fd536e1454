/*
 * Collects the values for new records and the tags to discard, writes them to MarcExchangeParam
 * and gives step 4 a text summary. The summary mixes sources: the format caption comes from step
 * 1's window, the file or folder from the shared parameters step 2 wrote, and the rest from this
 * window's own widgets. Keys pressed in the discard list pass through eventFilter first.
 */
#include "marcexchange/frmImport03.h"

#include "marcexchange/MarcExchangeParam.h"
#include "marcexchange/MarcParamLists.h"
#include "marcexchange/frmImport01.h"
#include "marcexchange/frmImport02.h"
#include "marcexchange/frmImport04.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

frmImport03::frmImport03(QWidget* parent)
    : WizardStep(parent)
{
    setObjectName(QStringLiteral("frmImport03"));
    setWindowTitle(kImportWizardTitle);
    fraMarcParam = new QGroupBox(QStringLiteral("MARC基本参数"), this);
    // The statuses a new record may take: to be ordered, ordered, catalogued, revised.
    m_lists = MakeMarcParamLists(fraMarcParam,
        { { QStringLiteral("待订"), QStringLiteral("0") }, { QStringLiteral("订购"), QStringLiteral("1") },
            { QStringLiteral("已编"), QStringLiteral("3") }, { QStringLiteral("审校"), QStringLiteral("4") } });
    // These pointers name the same combo boxes m_lists holds, so summary, reading m_lists, and
    // cmdNext_Click, reading the pointers, see the same choices.
    cboMarcType = m_lists.cboMarcType;
    cboDocType = m_lists.cboDocType;
    cboCountryCode = m_lists.cboCountryCode;
    cboLangCode = m_lists.cboLangCode;
    cboUseFlag = m_lists.cboUseFlag;
    lstMarcField = new QListWidget(fraMarcParam);
    lstMarcField->setObjectName(QStringLiteral("lstMarcField"));

    auto* paramLayout = new QVBoxLayout(fraMarcParam);
    paramLayout->addLayout(m_lists.form);
    paramLayout->addWidget(new QLabel(QStringLiteral("MARC放弃字段"), fraMarcParam));
    paramLayout->addWidget(lstMarcField, 1);
    auto* note = new QLabel(QStringLiteral("对于按照批次Varnel输出时，MARC的这些条件不起作用"), fraMarcParam);
    note->setWordWrap(true);
    paramLayout->addWidget(note);

    QVBoxLayout* layout = makePage();
    layout->addWidget(fraMarcParam, 1);
    layout->addLayout(makeButtons(true));
    resize(550, 460);

    lstMarcField->installEventFilter(this);
    connect(cmdNext, &QPushButton::clicked, this, &frmImport03::cmdNext_Click);
    connect(cmdBack, &QPushButton::clicked, this, &frmImport03::cmdBack_Click);
}

bool frmImport03::eventFilter(QObject* watched, QEvent* event)
{
    // The event type is tested before the cast, because only a key event may be read as a
    // QKeyEvent. A key that EditTagListKey reports as handled stops here; other events go to the
    // base filter.
    if (watched == lstMarcField && event->type() == QEvent::KeyPress
        && EditTagListKey(this, lstMarcField, static_cast<QKeyEvent*>(event)->key()))
        return true;
    return WizardStep::eventFilter(watched, event);
}

QString frmImport03::summary() const
{
    const QString crlf = QStringLiteral("\r\n");
    const auto* step1 = WizardStepOf<frmImport01>(this);
    QString text = (step1 ? step1->chosenFormat() : QString()) + crlf + crlf;
    const ExchangeParams& p = MarcExchangeParam;
    // Step 2 fills one of ImportFile and ImportDir and clears the other, so an empty file name
    // means the whole folder.
    text += (p.ImportFile.isEmpty() ? p.ImportDir + QStringLiteral("目录下所有文件") : p.ImportFile) + crlf;
    text += crlf + fraMarcParam->title() + crlf;
    text += m_lists.texts().join(u' ') + crlf;
    text += QStringLiteral("MARC放弃字段") + crlf;
    // A comma follows each tag, the last one too: 010 and 200 give "010,200,".
    for (int i = 0; i < lstMarcField->count(); ++i)
        text += lstMarcField->item(i)->text() + u',';
    return text + crlf + crlf;
}

void frmImport03::cmdNext_Click()
{
    auto* step4 = WizardStepOf<frmImport04>(this);
    moveTo(step4);
    ExchangeParams& p = MarcExchangeParam;
    p.MarcType = ChosenCode(cboMarcType);
    p.DocTypeCode = ChosenCode(cboDocType);
    p.CountryCode = ChosenCode(cboCountryCode);
    p.LangCode = ChosenCode(cboLangCode);
    p.UseFlag = ChosenCode(cboUseFlag);
    // Emptied first, since coming back and pressing Next again would otherwise append the same
    // tags twice.
    p.DiscardFields.clear();
    for (int i = 0; i < lstMarcField->count(); ++i)
        p.DiscardFields << lstMarcField->item(i)->text();
    if (step4)
        step4->prepare(summary());
}

void frmImport03::cmdBack_Click()
{
    moveTo(WizardStepOf<frmImport02>(this));
}
