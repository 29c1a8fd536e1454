/*
 * Builds the window that turns one field tag into another over a range of stored records, and
 * drives the run. A click on the start button reads the boxes once into a FieldConversion and
 * takes the record selection from the inherited filter. m_run then counts the selection, walks it
 * and hands each record number to ConvertStoredRecord. Its calls keep one order: begin,
 * countRecords, startRecords, walkRecords, finish; abandon replaces the last three when no record
 * matches.
 */
#include "marctools/frmMarcFieldConversion.h"

#include "core/CodeTables.h"
#include "core/MessagePrompt.h"
#include "core/Messages.h"
#include "core/WindowHelpers.h"
#include "marctools/MarcJobRun.h"
#include "marctools/MarcRecordFilter.h"
#include "marctools/MarcToolLayout.h"
#include "platform/widgets/ScrollingBody.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The subfield boxes greyed while the whole field is converted, on white otherwise.
void setSubfieldBox(QLineEdit* box, bool enabled)
{
    box->setEnabled(enabled);
    QPalette p = box->palette();
    // The disabled text colour serves as the grey background. Only Base is ever changed here, so
    // toggling the box repeatedly reads the same grey each time.
    p.setColor(QPalette::Base, enabled ? QColor(Qt::white) : box->palette().color(QPalette::Disabled, QPalette::Text));
    box->setPalette(p);
}

} // namespace

frmMarcFieldConversion::frmMarcFieldConversion(QWidget* parent)
    : MarcFilterWindow(parent, QStringLiteral("语种"))
    , chkConAll(new QCheckBox(QStringLiteral("转换整个字段"), this))
    , txtSrcField(MakeTextBox(QStringLiteral("txtSrcField"), 3, this))
    , txtSrcSubField(MakeTextBox(QStringLiteral("txtSrcSubField"), 0, this))
    , txtDestField(MakeTextBox(QStringLiteral("txtDestField"), 3, this))
    , txtDestSubField(MakeTextBox(QStringLiteral("txtDestSubField"), 0, this))
    , cmdOK(MakeButton(QStringLiteral("cmdOK"), QStringLiteral("开始(&S)"), this))
    , cmdCancel(MakeButton(QStringLiteral("cmdCancel"), QStringLiteral("退出(&E)"), this))
{
    setObjectName(QStringLiteral("frmMarcFieldConversion"));
    setWindowTitle(QStringLiteral("MARC字段转换"));
    setModal(true);

    auto* method = new QGroupBox(QStringLiteral("转换方法"), this);
    auto* methodGrid = new QGridLayout(method);
    chkConAll->setObjectName(QStringLiteral("chkConAll"));
    // setChecked() does not emit clicked, the signal connected below, so chkConAll_Click does not
    // run for this start state; Form_Load greys the subfield boxes to match it.
    chkConAll->setChecked(true);
    methodGrid->addWidget(chkConAll, 0, 0, 1, 3);
    methodGrid->addWidget(new QLabel(QStringLiteral("原 字 段："), method), 1, 0);
    methodGrid->addWidget(txtSrcField, 1, 1);
    methodGrid->addWidget(txtSrcSubField, 1, 2);
    methodGrid->addWidget(new QLabel(QStringLiteral("替换字段："), method), 2, 0);
    methodGrid->addWidget(txtDestField, 2, 1);
    methodGrid->addWidget(txtDestSubField, 2, 2);

    auto* help = new QGroupBox(QStringLiteral("说明"), this);
    auto* helpText = new QLabel(QStringLiteral("   转换方法中，前一个文本框输入字段名，后一个文本框输入子字段名。"
                                               "本程序将删除MARC中的原字段，按照子字段的对应关系生成新字段。"
                                               "    注意：原字段与新字段不可为同一字段。"),
        help);
    helpText->setWordWrap(true);
    helpText->setMaximumWidth(420);
    (new QVBoxLayout(help))->addWidget(helpText);

    // The record bounds, filters, method and help are taller than a small screen at a large font: they
    // scroll there, and the counters and 开始 and 退出 stay in view under them. In the dialog before the
    // buttons, so that Tab reaches them after the fields.
    auto* fields = new QWidget;
    fields->setObjectName(QStringLiteral("picFields"));
    auto* fieldsLayout = new QVBoxLayout(fields);
    fieldsLayout->setContentsMargins(0, 0, 0, 0);
    fieldsLayout->addWidget(filter->fraNumbers);
    fieldsLayout->addWidget(filter->fraFilters);
    fieldsLayout->addWidget(method);
    fieldsLayout->addWidget(help);
    fieldsLayout->addStretch(1);
    QScrollArea* scrolled = ScrollWhenTooLarge(fields);
    scrolled->setParent(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scrolled, 1);
    layout->addLayout(makeCounterRow());
    layout->addLayout(MakeButtonRow({ cmdOK, cmdCancel }));
    connect(chkConAll, &QCheckBox::clicked, this, &frmMarcFieldConversion::chkConAll_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmMarcFieldConversion::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmMarcFieldConversion::cmdCancel_Click);
    // The exit button is handed over along with the start button, unlike in frmMarcFieldOutput,
    // which leaves it out so that it stays on during a run.
    m_run = new MarcJobRun(this, { cmdOK, cmdCancel }, nullptr);
    Form_Load();
}

frmMarcFieldConversion::~frmMarcFieldConversion() = default;

void frmMarcFieldConversion::Form_Load()
{
    setSubfieldBox(txtSrcSubField, false);
    setSubfieldBox(txtDestSubField, false);
    filter->load();
}

void frmMarcFieldConversion::chkConAll_Click()
{
    // clicked arrives after the box has toggled, so isChecked() is already the new state. Greying
    // a box leaves its text in place, and it returns with the box.
    const bool bySubfield = !chkConAll->isChecked();
    setSubfieldBox(txtSrcSubField, bySubfield);
    setSubfieldBox(txtDestSubField, bySubfield);
}

// Copies the boxes as typed, without trimming or checking. The subfield texts go along even while
// greyed, so the whole-field flag has to decide whether they count: 200 to 210 with the box
// checked gives { "200", "210", true, ... }.
FieldConversion frmMarcFieldConversion::conversion() const
{
    return FieldConversion { txtSrcField->text(), txtDestField->text(), chkConAll->isChecked(), txtSrcSubField->text(),
        txtDestSubField->text() };
}

void frmMarcFieldConversion::cmdOK_Click()
{
    if (m_run->isRunning())
        return;
    // Taken once, before the prompt and the run, so every record is converted by the same rule
    // whatever the boxes hold later. The lambdas below refer to this local, which has to outlive
    // the walk.
    const FieldConversion c = conversion();
    // The run would convert its own new fields again and never end on a record.
    if (IsSelfConversion(c)) {
        ShowMessage(QStringLiteral("EBM011"));
        return;
    }
    // Asked after the self-conversion check, so the operator is not asked to confirm a run that
    // would be refused.
    if (ShowMessage(QStringLiteral("QCM002")) == PromptAnswer::Cancel)
        return;
    m_run->begin();
    int count = 0;
    const std::optional<KeySelection> selection = filter->selection(); // none: an empty bound matches no record
    if (selection) {
        // A negative count is a failure, not an empty selection: the click ends with no message
        // from here, while zero goes on to the notice below.
        count = m_run->countRecords(*selection, false);
        if (count < 0)
            return;
    }
    lblTotal->setText(QString::number(count));
    lblCount->setText(QString::number(count));
    if (count == 0) { // an empty bound among them: said, as every tool says it
        m_run->abandon();
        MsgBox(QStringLiteral("所选择记录数为零。"), PromptButtons::Ok, PromptIcon::Information, windowTitle());
        return;
    }
    // The label counts down while lblTotal stands still: with 50 records and 12 done it shows 38.
    m_run->startRecords(
        count, [this](int done, int total, const QString&) { lblCount->setText(QString::number(total - done)); });
    // Reached only with a count above zero, hence with a selection. Each record runs inside
    // runRecord, whose result goes back to walkRecords, so the outcome of a single record is
    // handled by m_run and not here.
    m_run->walkRecords([&](const QString& recno, const ResultShape&, int) {
        return m_run->runRecord(recno, [&] { return ConvertStoredRecord(recno, c); });
    });
    m_run->finish();
}
