/*
 * Builds the two group boxes in which the operator picks bibliographic records, and turns their
 * state into a key selection. The constructor lays the controls out, load() fills the code lists,
 * and selection() reads the controls afresh at each call. load() comes first: until then the lists
 * are empty and their codes come out as empty strings. Entries are matched to codes by position in
 * gDocTypes and gLanguages.
 */
#include "marctools/MarcRecordFilter.h"

#include "core/CodeTables.h"
#include "marctools/MarcBatchWork.h"
#include "marctools/MarcToolLayout.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

MarcRecordFilter::MarcRecordFilter(QWidget* window, const QString& langCaption)
    : QObject(window)
    , fraNumbers(new QGroupBox(QStringLiteral("MARC记录号"), window))
    , fraFilters(new QGroupBox(QStringLiteral("MARC检索条件"), window))
    , txtBeginMarcNo(MakeTextBox(QStringLiteral("txtBeginMarcNo"), 10, fraNumbers))
    , txtEndMarcNo(MakeTextBox(QStringLiteral("txtEndMarcNo"), 10, fraNumbers))
    , cboDocType(MakeCodeList(QStringLiteral("cboDocType"), fraFilters))
    , cboLangCode(MakeCodeList(QStringLiteral("cboLangCode"), fraFilters))
{
    auto* numberRow = new QHBoxLayout(fraNumbers);
    numberRow->addWidget(new QLabel(QStringLiteral("起始："), fraNumbers));
    numberRow->addWidget(txtBeginMarcNo);
    numberRow->addWidget(new QLabel(QStringLiteral("截止："), fraNumbers));
    numberRow->addWidget(txtEndMarcNo);
    txtBeginMarcNo->installEventFilter(this);
    txtEndMarcNo->installEventFilter(this);

    auto* filterGrid = new QGridLayout(fraFilters);
    optMarcType << new QRadioButton(QStringLiteral("CN MARC"), fraFilters)
                << new QRadioButton(QStringLiteral("US MARC"), fraFilters);
    optMarcType[0]->setObjectName(QStringLiteral("optMarcType_0"));
    optMarcType[1]->setObjectName(QStringLiteral("optMarcType_1"));
    optMarcType[0]->setChecked(true);
    filterGrid->addWidget(new QLabel(QStringLiteral("MARC类型"), fraFilters), 0, 0);
    filterGrid->addWidget(optMarcType[0], 0, 1);
    filterGrid->addWidget(optMarcType[1], 0, 2);
    filterGrid->addWidget(new QLabel(QStringLiteral("文献类型："), fraFilters), 1, 0);
    filterGrid->addWidget(cboDocType, 1, 1, 1, 2);
    filterGrid->addWidget(new QLabel(langCaption, fraFilters), 2, 0);
    filterGrid->addWidget(cboLangCode, 2, 1, 1, 2);
}

void MarcRecordFilter::load()
{
    // FillCodeList appends 全部 after the cached types and leaves it chosen. With two or more types
    // index 1 is the second type; with one it is 全部, and with none the choice stays as it was
    // left.
    FillCodeList(cboDocType, gDocTypes);
    if (cboDocType->count() > 1)
        cboDocType->setCurrentIndex(1);
    FillCodeList(cboLangCode, gLanguages);
    cboLangCode->setCurrentIndex(0);
}

bool MarcRecordFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && (watched == txtBeginMarcNo || watched == txtEndMarcNo))
        txtMarcNo_LostFocus(static_cast<QLineEdit*>(watched));
    // The base class returns false, so the box still gets its own focus-out handling after the
    // padding.
    return QObject::eventFilter(watched, event);
}

void MarcRecordFilter::txtMarcNo_LostFocus(QLineEdit* box)
{
    box->setText(PadRecordNumber(box->text()));
}

std::optional<KeySelection> MarcRecordFilter::selection() const
{
    // The database would take '' as below every number.
    if (txtBeginMarcNo->text().isEmpty() || txtEndMarcNo->text().isEmpty())
        return std::nullopt;
    // Radio buttons under one parent exclude each other, so testing the second is enough: whatever
    // is not "U" is "C".
    const QString type = optMarcType[1]->isChecked() ? QStringLiteral("U") : QStringLiteral("C");
    return ConversionSelection(txtBeginMarcNo->text(), txtEndMarcNo->text(), type, ChosenCode(cboDocType, gDocTypes),
        ChosenCode(cboLangCode, gLanguages));
}
