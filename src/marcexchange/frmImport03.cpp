#include "marcexchange/frmImport03.h"

#include "core/CodeTables.h"
#include "core/ResultShape.h"
#include "marcexchange/MarcExchangeParam.h"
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

namespace {

// The names of a cache, its codes beside them. A cache shorter than the default position selects its
// last name (none when it is empty).
void fillFromCache(QComboBox* list, const ResultShape& cache, int defaultRow)
{
    for (int i = 0; i < cache.recordCount(); ++i)
        list->addItem(cache.text(1, i), cache.text(0, i));
    list->setCurrentIndex(cache.recordCount() == 0 ? -1 : qMin(defaultRow, cache.recordCount() - 1));
}

QString chosenCode(const QComboBox* list)
{
    return list->currentIndex() < 0 ? QString() : list->currentData().toString();
}

} // namespace

frmImport03::frmImport03(QWidget* parent)
    : WizardStep(parent)
{
    setObjectName(QStringLiteral("frmImport03"));
    setWindowTitle(kImportWizardTitle);
    fraMarcParam = new QGroupBox(QStringLiteral("MARC基本参数"), this);
    cboMarcType = new QComboBox(fraMarcParam);
    cboDocType = new QComboBox(fraMarcParam);
    cboCountryCode = new QComboBox(fraMarcParam);
    cboLangCode = new QComboBox(fraMarcParam);
    cboUseFlag = new QComboBox(fraMarcParam);
    lstMarcField = new QListWidget(fraMarcParam);
    cboMarcType->setObjectName(QStringLiteral("cboMarcType"));
    cboDocType->setObjectName(QStringLiteral("cboDocType"));
    cboCountryCode->setObjectName(QStringLiteral("cboCountryCode"));
    cboLangCode->setObjectName(QStringLiteral("cboLangCode"));
    cboUseFlag->setObjectName(QStringLiteral("cboUseFlag"));
    lstMarcField->setObjectName(QStringLiteral("lstMarcField"));

    auto* lists = new QFormLayout;
    lists->addRow(QStringLiteral("MARC类型："), cboMarcType);
    lists->addRow(QStringLiteral("文献类型："), cboDocType);
    lists->addRow(QStringLiteral("国家代码："), cboCountryCode);
    lists->addRow(QStringLiteral("语言代码："), cboLangCode);
    lists->addRow(QStringLiteral("MARC状态："), cboUseFlag);
    auto* paramLayout = new QVBoxLayout(fraMarcParam);
    paramLayout->addLayout(lists);
    paramLayout->addWidget(new QLabel(QStringLiteral("MARC放弃字段"), fraMarcParam));
    paramLayout->addWidget(lstMarcField, 1);
    auto* note = new QLabel(QStringLiteral("对于按照批次Varnel输出时，MARC的这些条件不起作用"), fraMarcParam);
    note->setWordWrap(true);
    paramLayout->addWidget(note);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraMarcParam, 1);
    layout->addLayout(makeButtons(true));
    resize(550, 460);

    cboMarcType->addItem(QStringLiteral("CN"), QStringLiteral("C"));
    cboMarcType->addItem(QStringLiteral("US"), QStringLiteral("U"));
    cboMarcType->addItem(QStringLiteral("CN规范"), QStringLiteral("c"));
    cboMarcType->addItem(QStringLiteral("US规范"), QStringLiteral("u"));
    cboMarcType->setCurrentIndex(0);
    fillFromCache(cboDocType, gDocTypes, 1);
    fillFromCache(cboCountryCode, gCountries, 2);
    fillFromCache(cboLangCode, gLanguages, 0);
    const char* flags[][2] = { { "待订", "0" }, { "订购", "1" }, { "已编", "3" }, { "审校", "4" } };
    for (const auto& flag : flags)
        cboUseFlag->addItem(QString::fromUtf8(flag[0]), QString::fromLatin1(flag[1]));
    cboUseFlag->setCurrentIndex(3);

    lstMarcField->installEventFilter(this);
    connect(cmdNext, &QPushButton::clicked, this, &frmImport03::cmdNext_Click);
    connect(cmdBack, &QPushButton::clicked, this, &frmImport03::cmdBack_Click);
}

bool frmImport03::eventFilter(QObject* watched, QEvent* event)
{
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
    text += (p.ImportFile.isEmpty() ? p.ImportDir + QStringLiteral("目录下所有文件") : p.ImportFile) + crlf;
    text += crlf + fraMarcParam->title() + crlf;
    text += QStringList { cboMarcType->currentText(), cboDocType->currentText(), cboCountryCode->currentText(),
        cboLangCode->currentText(), cboUseFlag->currentText() }
                .join(u' ')
        + crlf;
    text += QStringLiteral("MARC放弃字段") + crlf;
    for (int i = 0; i < lstMarcField->count(); ++i)
        text += lstMarcField->item(i)->text() + u',';
    return text + crlf + crlf;
}

void frmImport03::cmdNext_Click()
{
    auto* step4 = WizardStepOf<frmImport04>(this);
    moveTo(step4);
    ExchangeParams& p = MarcExchangeParam;
    p.MarcType = chosenCode(cboMarcType);
    p.DocTypeCode = chosenCode(cboDocType);
    p.CountryCode = chosenCode(cboCountryCode);
    p.LangCode = chosenCode(cboLangCode);
    p.UseFlag = chosenCode(cboUseFlag);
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
