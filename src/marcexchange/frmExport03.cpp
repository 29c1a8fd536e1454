/*
 * Collects the record filters and the lists of fields to discard or keep, then completes the
 * export condition. Step 2 must have stored its SeekCond and RouteCode in MarcExchangeParam before
 * Next runs here, because Next joins them with the filters of this step. The keep list can be
 * loaded from and saved to a template, a single GBK line of comma-separated entries, through the
 * two free functions at the top. An event filter on the number boxes and the field lists tidies
 * record numbers and handles Insert and Delete.
 */
#include "marcexchange/frmExport03.h"

#include "core/CodeTables.h"
#include "core/FileDialogs.h"
#include "core/FileHelpers.h"
#include "core/FileJobPaths.h"
#include "core/MessagePrompt.h"
#include "core/Messages.h"
#include "core/ResultShape.h"
#include "core/SysParams.h"
#include "core/TextHelpers.h"
#include "core/WindowHelpers.h"
#include "marcexchange/ExportSteps.h"
#include "marcexchange/MarcExchangeParam.h"
#include "marcexchange/MarcParamLists.h"
#include "marctools/FieldInputDialogs.h"
#include "platform/files/WholeFiles.h"
#include "platform/text/Gbk.h"
#include "platform/widgets/ButtonKeys.h"
#include "platform/widgets/LibText.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kAny = QStringLiteral("<不定>");
const QString kTemplateTitle = QStringLiteral("MARC仅导出字段模板");
const QString kTemplateFilter = QStringLiteral("Marc字段模板文件 (*.txt)");

LibText* numberBox(const QString& text, QWidget* parent)
{
    auto* box = new LibText(parent);
    box->setTextMask(QStringLiteral("##########"));
    box->setMaxLength(10);
    box->setText(text);
    return box;
}

} // namespace

QStringList ReadKeepFieldTemplate(const QString& fileName, bool* readable)
{
    QFile file(fileName);
    // The database check comes first, so a file it names is never opened. An unreadable file and
    // an empty template both give an empty list, and only the readable flag tells them apart.
    const bool open = DatabaseFileAmong({ fileName }).isEmpty() && file.open(QIODevice::ReadOnly);
    if (readable)
        *readable = open;
    if (!open)
        return {};
    // Only the first line counts, and anything after it is ignored.
    QByteArray line = file.readLine();
    // Strips the line end whatever its form: "200a,606a\r\n" loses the \n, then the \r. Left in
    // place, these characters would become part of the last entry.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    QString text = gbk::decode(line);
    QStringList specs;
    // Each pass takes one entry off the front of the text until nothing is left, so "200a,606a"
    // gives two entries in their written order.
    while (!text.isEmpty())
        specs << PopToken(text, QStringLiteral(","));
    return specs;
}

bool WriteKeepFieldTemplate(const QString& fileName, const QStringList& specs, QString* error)
{
    // A database file is refused before any byte is prepared, so choosing one by mistake cannot
    // overwrite it.
    if (!DatabaseFileAmong({ fileName }).isEmpty()) {
        if (error)
            *error = DatabaseFileReason(fileName);
        return false;
    }
    QByteArray bytes;
    const QString line = specs.join(u',');
    qsizetype missingAt = -1;
    // A character that GBK cannot hold stops the save with a message describing it, found through
    // missingAt. Nothing has been written by then, so an earlier template stays as it was.
    if (!gbk::encodeExact(line, bytes, &missingAt)) {
        if (error)
            *error = gbk::describeChar(line, missingAt);
        return false;
    }
    // The entries "200a" and "606a" are written as "200a,606a\r\n", the form
    // ReadKeepFieldTemplate() takes apart again.
    return WriteWholeFile(fileName, bytes + "\r\n", error, WholeFileAccess::Usual, WholeFileLinks::Follow);
}

frmExport03::frmExport03(QWidget* parent)
    : WizardStep(parent)
{
    setObjectName(QStringLiteral("frmExport03"));
    auto* range = new QGroupBox(QStringLiteral("MARC记录号"), this);
    // The two defaults span the whole ten-digit range, so an untouched pair shuts out no record
    // number.
    txtBeginMarcNo = numberBox(QStringLiteral("0000000000"), range);
    txtEndMarcNo = numberBox(QStringLiteral("9999999999"), range);
    auto* rangeLayout = new QHBoxLayout(range);
    rangeLayout->addWidget(new QLabel(QStringLiteral("起始："), range));
    rangeLayout->addWidget(txtBeginMarcNo);
    rangeLayout->addWidget(new QLabel(QStringLiteral("截止："), range));
    rangeLayout->addWidget(txtEndMarcNo);

    fraMarcParam = new QGroupBox(QStringLiteral("MARC基本参数"), this);
    const MarcParamLists lists = MakeMarcParamLists(fraMarcParam,
        { { QStringLiteral("订购"), QStringLiteral("1") }, { QStringLiteral("待编"), QStringLiteral("2") },
            { QStringLiteral("已编"), QStringLiteral("3") }, { QStringLiteral("审校"), QStringLiteral("4") } },
        kAny);
    cboMarcType = lists.cboMarcType;
    cboDocType = lists.cboDocType;
    cboCountryCode = lists.cboCountryCode;
    cboLangCode = lists.cboLangCode;
    cboUseFlag = lists.cboUseFlag;
    lstMarcField = new QListWidget(fraMarcParam);
    lstUseMarcField = new QListWidget(fraMarcParam);
    cmdOpen = new QPushButton(QStringLiteral("打开"), fraMarcParam);
    cmdOpen->setToolTip(QStringLiteral("打开以往的输出字段配置文件"));
    PressOnEnterWithoutDefault(cmdOpen);
    cmdSave = new QPushButton(QStringLiteral("保存"), fraMarcParam);
    cmdSave->setToolTip(QStringLiteral("保存配置文件"));
    PressOnEnterWithoutDefault(cmdSave);
    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("MARC放弃字段"), fraMarcParam), 0, 0);
    fields->addWidget(new QLabel(QStringLiteral("保存MARC(子)字段"), fraMarcParam), 0, 1, 1, 3);
    fields->addWidget(lstMarcField, 1, 0, 2, 1);
    fields->addWidget(lstUseMarcField, 1, 1, 2, 1);
    fields->addWidget(cmdOpen, 1, 2);
    fields->addWidget(cmdSave, 2, 2);
    // One point to a line: the blanks that once placed them on a fixed-width box split a word here.
    auto* hint = new QLabel(QStringLiteral("1.按MARC记录号和MARC基本参数选择要导出的记录。\n"
                                           "2.使用Ins/Del来增加删除字段。\n"
                                           "3.保存MARC(子)字段为空时导出MARC流文件，否则按子字段分隔格式导出。"),
        fraMarcParam);
    hint->setObjectName(QStringLiteral("lblHint"));
    hint->setWordWrap(true);
    auto* paramLayout = new QVBoxLayout(fraMarcParam);
    paramLayout->addLayout(lists.form);
    paramLayout->addLayout(fields);
    paramLayout->addWidget(hint);

    QVBoxLayout* layout = makePage();
    layout->addWidget(range);
    layout->addWidget(fraMarcParam, 1);
    layout->addLayout(makeButtons(true));
    resize(550, 520);

    // The step watches these four controls itself, and eventFilter() tells them apart by pointer.
    // A control missing here would get neither the number tidying nor the Insert and Delete keys.
    for (QObject* watched :
        std::initializer_list<QObject*> { txtBeginMarcNo, txtEndMarcNo, lstMarcField, lstUseMarcField })
        watched->installEventFilter(this);
    connect(cmdOpen, &QPushButton::clicked, this, &frmExport03::cmdOpen_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmExport03::cmdSave_Click);
    connect(cmdNext, &QPushButton::clicked, this, &frmExport03::cmdNext_Click);
    connect(cmdBack, &QPushButton::clicked, this, &frmExport03::cmdBack_Click);
}

void frmExport03::showEvent(QShowEvent* event)
{
    WizardStep::showEvent(event);
    // Done at each showing, because enterForward() would miss a return by Back. When step 2 stored
    // a batch, the five parameter lists are disabled, while the number range and the field lists
    // stay usable.
    const bool anyRecord = MarcExchangeParam.MoveBatch.isEmpty();
    for (QComboBox* list : { cboMarcType, cboDocType, cboCountryCode, cboLangCode, cboUseFlag })
        list->setEnabled(anyRecord);
}

bool frmExport03::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && (watched == txtBeginMarcNo || watched == txtEndMarcNo)) {
        // The casts here and below rest on the comparison of watched with members of those very
        // types.
        auto* box = static_cast<LibText*>(watched);
        // The number is brought to its standard form as the focus leaves the box. The event is not
        // consumed, so the box still does its own focus handling.
        box->setText(TenDigitRecordNumber(box->text()));
    } else if (event->type() == QEvent::KeyPress && (watched == lstMarcField || watched == lstUseMarcField)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Insert || key == Qt::Key_Delete) {
            fieldListKey(static_cast<QListWidget*>(watched), key);
            // Insert and Delete end here, so the list widget never sees them. Other keys go on to
            // it, which keeps the arrow keys working.
            return true;
        }
    }
    return WizardStep::eventFilter(watched, event);
}

void frmExport03::fieldListKey(QListWidget* list, int key)
{
    EditTagListKey(this, list, key);
}

void frmExport03::cmdOpen_Click()
{
    const QString fileName = ChooseFile(this, kTemplateTitle, kTemplateFilter, GetSysInfo(13).toString());
    if (fileName.isEmpty())
        return;
    bool readable = false;
    const QStringList specs = ReadKeepFieldTemplate(fileName, &readable);
    // Tests the flag and not the list, since a readable template may well be empty. The database
    // check is repeated only to choose the reason shown.
    if (!readable) {
        const bool database = !DatabaseFileAmong({ fileName }).isEmpty();
        ShowMessage(QStringLiteral("E不能读取文件：") + (database ? DatabaseFileReason(fileName) : fileName));
        return;
    }
    // The list is replaced, not extended, and only after a successful read, so a failed or
    // cancelled open leaves the entries as they were.
    lstUseMarcField->clear();
    lstUseMarcField->addItems(specs);
}

void frmExport03::cmdSave_Click()
{
    if (lstUseMarcField->count() == 0) {
        MsgBox(QStringLiteral("“保存MARC(子)字段”中没有字段，没有可保存的模板。请先用Ins键增加字段。"),
            PromptButtons::Ok, PromptIcon::Information, kTemplateTitle);
        return;
    }
    FileDialogRequest request;
    request.title = kTemplateTitle;
    request.folder = GetSysInfo(13).toString();
    request.filters = QStringList { kTemplateFilter };
    QString fileName = AskSaveFileName(this, request).fileName;
    if (fileName.isEmpty())
        return;
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".txt");
    QStringList specs;
    for (int i = 0; i < lstUseMarcField->count(); ++i)
        specs << lstUseMarcField->item(i)->text();
    QString error;
    if (!WriteKeepFieldTemplate(fileName, specs, &error))
        ShowMessage(QStringLiteral("E不能写入文件：") + fileName + QStringLiteral("\n") + error);
}

QStringList frmExport03::listTexts() const
{
    // The members are given by position in the order MarcParamLists declares them, MARC type
    // first. chosenFilters() uses a different order, so the two lists cannot be copied from one
    // another.
    return MarcParamLists { cboMarcType, cboDocType, cboCountryCode, cboLangCode, cboUseFlag }.texts();
}

ExportFilters frmExport03::chosenFilters() const
{
    // Filled by position: document type, country, language, MARC type, use flag, then first and
    // last record number. A swapped pair could still compile and would filter on the wrong field.
    return { ChosenCode(cboDocType), ChosenCode(cboCountryCode), ChosenCode(cboLangCode), ChosenCode(cboMarcType),
        ChosenCode(cboUseFlag), txtBeginMarcNo->text(), txtEndMarcNo->text() };
}

void frmExport03::cmdNext_Click()
{
    // Only hides the step and notes the next one. The rest of the handler still runs before that
    // step is shown, so it finds the finished condition.
    moveTo(NextExportStep(this));
    ExchangeParams& p = MarcExchangeParam;
    p.FullCond.clear();
    const ExportFilters filters = chosenFilters();
    p.DocTypeCode = filters.docType;
    p.CountryCode = filters.country;
    p.LangCode = filters.lang;
    p.MarcType = filters.marcType;
    p.UseFlag = filters.useFlag;
    p.ParamTexts = listTexts();
    const QString t = FilterText(filters);
    // Both field lists are emptied before filling because MarcExchangeParam outlives a click.
    // Without this, going Back and pressing Next again would append the same fields a second time.
    p.DiscardFields.clear();
    for (int i = 0; i < lstMarcField->count(); ++i)
        p.DiscardFields << lstMarcField->item(i)->text();
    p.KeepFields.clear();
    for (int i = 0; i < lstUseMarcField->count(); ++i)
        p.KeepFields << lstUseMarcField->item(i)->text();

    // Joins the search condition and route code of step 2 with the filter text of this step. For a
    // batch, step 2 left both of its parts empty. The result also tells how the parts were joined,
    // which is stored beside the condition.
    const ExportCondition condition = CompleteCondition(p.SeekCond, p.RouteCode, t);
    p.FullCond = condition.fullCond;
    p.JoinKind = condition.joinKind;
}

void frmExport03::cmdBack_Click()
{
    // Nothing is stored on the way back. The step is hidden and not deleted, so its entries are
    // still there when the operator returns.
    moveTo(PreviousExportStep(this));
}
