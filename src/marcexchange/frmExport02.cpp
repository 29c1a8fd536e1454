/*
 * Selects the records to export, either by one handover batch from a grid or by a search route
 * with its text or range. The constructor fills the batch grid, the route list and the scheme
 * list, and enterForward() switches the step to the side that suits the format stored by step 1.
 * The batch box then decides which side is enabled. Next turns the active side into fields of
 * MarcExchangeParam, clearing the other side's, and step 3 builds the complete condition from
 * them.
 */
#include "marcexchange/frmExport02.h"

#include "core/CodeTables.h"
#include "core/ErrorReporter.h"
#include "core/ResultShape.h"
#include "core/StorableText.h"
#include "marc/IndexParams.h"
#include "marcexchange/ExportSteps.h"
#include "marcexchange/MarcExchangeParam.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/LibText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

LibText* rangeBox(QWidget* parent)
{
    auto* box = new LibText(parent);
    box->setTextMask(QStringLiteral("##########"));
    box->setMaxLength(10);
    return box;
}

} // namespace

frmExport02::frmExport02(QWidget* parent)
    : WizardStep(parent)
{
    setObjectName(QStringLiteral("frmExport02"));
    fraMoveBatch = new QGroupBox(QStringLiteral("Frame2"), this);
    chkMoveBatch = new QCheckBox(QStringLiteral("指定交接批次"), fraMoveBatch);
    spdBatchList = new DataGrid(fraMoveBatch);
    spdBatchList->setMaxCols(6);
    spdBatchList->setMaxRows(0);
    spdBatchList->setColumnCaptions({ QStringLiteral("批次"), QStringLiteral("记录数"), QStringLiteral("复本数"),
        QStringLiteral("入库"), QStringLiteral("送库日期"), QStringLiteral("备注") });
    // The cells are filled by code alone, so all six columns are locked against typing. Grid rows
    // and columns count from 1.
    for (int col = 1; col <= 6; ++col)
        spdBatchList->setColumnLocked(col, true);
    spdBatchList->setEmptyText(QStringLiteral("数据库中没有交接批次。"));
    auto* batchLayout = new QVBoxLayout(fraMoveBatch);
    batchLayout->addWidget(chkMoveBatch);
    batchLayout->addWidget(spdBatchList);

    fraMarcSeek = new QGroupBox(QStringLiteral("MARC检索途径"), this);
    cboConList = new QComboBox(fraMarcSeek);
    cboClsID = new QComboBox(fraMarcSeek);
    txtCond = new QLineEdit(fraMarcSeek);
    txtFrom = rangeBox(fraMarcSeek);
    txtTo = rangeBox(fraMarcSeek);
    auto* seekLayout = new QGridLayout(fraMarcSeek);
    seekLayout->addWidget(cboConList, 0, 0, 1, 4);
    seekLayout->addWidget(cboClsID, 1, 0, 1, 4);
    seekLayout->addWidget(txtCond, 2, 0, 1, 4);
    seekLayout->addWidget(new QLabel(QStringLiteral("从"), fraMarcSeek), 3, 0);
    seekLayout->addWidget(txtFrom, 3, 1);
    seekLayout->addWidget(new QLabel(QStringLiteral("到"), fraMarcSeek), 3, 2);
    seekLayout->addWidget(txtTo, 3, 3);

    QVBoxLayout* layout = makePage();
    layout->addWidget(fraMoveBatch, 1);
    layout->addWidget(fraMarcSeek);
    layout->addLayout(makeButtons(true));
    resize(550, 420);

    connect(chkMoveBatch, &QCheckBox::toggled, this, &frmExport02::chkMoveBatch_Click);
    connect(spdBatchList, &DataGrid::cellClicked, this, &frmExport02::spdBatchList_Click);
    // The summary follows the highlighted batch however the highlight moves (arrow keys, Tab), as the
    // batch exported is the highlighted one.
    connect(spdBatchList, &DataGrid::activeCellChanged, this, [this](int row, int col, int previousRow, int) {
        // Moving sideways within a row would only load the same summary again, so just a change of
        // row counts.
        if (row != previousRow)
            spdBatchList_Click(row, col);
    });
    // activated fires for the operator's choice only, so filling the list and resetting its index
    // below do not run the handler.
    connect(cboConList, &QComboBox::activated, this, &frmExport02::cboConList_Click);
    connect(cmdNext, &QPushButton::clicked, this, &frmExport02::cmdNext_Click);
    connect(cmdBack, &QPushButton::clicked, this, &frmExport02::cmdBack_Click);

    LoadBatchList();
    txtFrom->hide();
    txtTo->hide();
    ExportRoutes = ReadExportRoutes(ExportRouteFile(), ExportRouteRoom());
    cboClsID->hide();
    for (int i = 0; i < gClassSchemes.recordCount(); ++i)
        cboClsID->addItem(gClassSchemes.text(1, i));
    // The first scheme is preselected so that route "91" has one as soon as its box appears. With
    // no schemes the index is -1 and chosenScheme() returns an empty string.
    cboClsID->setCurrentIndex(cboClsID->count() > 0 ? 0 : -1);
    for (const ExportRoute& route : std::as_const(ExportRoutes))
        cboConList->addItem(route.name);
    // Adding the first item to an empty combo box makes it current. The reset leaves no route
    // chosen until the operator picks one.
    cboConList->setCurrentIndex(-1);
    // An empty route list says why: the routes come from a file the library edits.
    if (ExportRoutes.isEmpty())
        cboConList->setPlaceholderText(NoRouteReason(ExportRouteFile()));
    // The box starts unticked and has emitted no toggled signal, so the matching enabled state is
    // set here.
    chkMoveBatch_Click();
}

short frmExport02::LoadBatchList()
{
    QStringList batches;
    if (LoadTransferBatches(batches) < 0) {
        ShowDbError();
        return -1;
    }
    spdBatchList->setMaxRows(int(batches.size()));
    // Only the batch name is loaded for each row. Columns 2 to 6 stay blank until
    // spdBatchList_Click() reads the summary of a row that is clicked or highlighted.
    for (int k = 0; k < batches.size(); ++k)
        spdBatchList->setText(k + 1, 1, batches[k]);
    return 0;
}

void frmExport02::spdBatchList_Click(int row, int)
{
    // Rows outside 1 to maxRows() hold no batch, which also covers an empty grid.
    if (row < 1 || row > spdBatchList->maxRows())
        return;
    const QString batch = spdBatchList->text(row, 1);
    TransferBatchSummary summary;
    if (LoadTransferBatchSummary(batch, summary) < 0) {
        ShowDbError();
        return;
    }
    spdBatchList->setText(row, 2, QString::number(summary.documents));
    spdBatchList->setText(row, 3, QString::number(summary.copies));
    spdBatchList->setText(row, 4, summary.stored ? QStringLiteral("完") : QStringLiteral("未完"));
    spdBatchList->setText(row, 5, summary.sentDate);
    spdBatchList->setText(row, 6, summary.remark);
}

const ExportRoute* frmExport02::chosenRoute() const
{
    const int i = cboConList->currentIndex();
    // The combo box is filled from ExportRoutes in order, so both share one index. The pointer
    // leads into that vector and is good only while the vector stays unchanged.
    return i >= 0 && i < ExportRoutes.size() ? &ExportRoutes[i] : nullptr;
}

QString frmExport02::chosenScheme() const
{
    const int i = cboClsID->currentIndex();
    // Column 0 of gClassSchemes holds the value passed to the query, column 1 the text shown in
    // the box. Both are read by the combo index, so the box must keep the table's order.
    return i >= 0 ? gClassSchemes.text(0, i) : QString();
}

void frmExport02::cboConList_Click()
{
    const ExportRoute* route = chosenRoute();
    if (!route)
        return;
    // A range route takes the two number boxes in place of the single text box. Route "91"
    // additionally shows the scheme list.
    const bool range = IsRangeRoute(route->code);
    txtFrom->setVisible(range);
    txtTo->setVisible(range);
    txtCond->setVisible(!range);
    cboClsID->setVisible(route->code == QLatin1String("91"));
}

void frmExport02::chkMoveBatch_Click()
{
    const bool batch = chkMoveBatch->isChecked();
    spdBatchList->setEnabled(batch);
    for (QWidget* w : std::initializer_list<QWidget*> { fraMarcSeek, cboConList, cboClsID, txtCond, txtFrom, txtTo })
        w->setEnabled(!batch);
}

void frmExport02::enterForward()
{
    presetForFormat(MarcExchangeParam.ExportType == ExportKind::InternalMarc);
}

void frmExport02::presetForFormat(bool internalFormat)
{
    chkMoveBatch->setChecked(internalFormat);
    // setChecked() emits toggled only when the state changes. The direct call sets the enabled
    // state also when the box already had the wanted value.
    chkMoveBatch_Click();
    // For the standard format the whole batch group is disabled, its check box included. For the
    // internal format the box stays usable, and unticking it enables the search side through
    // chkMoveBatch_Click().
    fraMoveBatch->setEnabled(internalFormat);
    for (QWidget* w : std::initializer_list<QWidget*> { fraMarcSeek, cboConList, cboClsID, txtCond, txtFrom, txtTo })
        w->setEnabled(!internalFormat);
}

void frmExport02::cmdNext_Click()
{
    // The search text goes into the query: a character the GBK index cannot hold matches nothing,
    // and a NUL breaks the statement.
    if (const ExportRoute* route = chosenRoute(); !chkMoveBatch->isChecked() && route && !IsRangeRoute(route->code)
        && !BoxTextStorable(txtCond, QStringLiteral("检索条件"), { 0, false, QStringLiteral("不能检索") }))
        return;
    // This hides the step and notes the next one, which run() shows only after this handler has
    // returned. The parameters set below are therefore complete when step 3 reads MoveBatch in its
    // showEvent(). The text check above has to come first, as its early return must leave this
    // step on screen.
    moveTo(NextExportStep(this));
    ExchangeParams& p = MarcExchangeParam;
    // Everything this step owns is cleared first. Otherwise going Back and changing from a route
    // to a batch would leave the old search condition beside the new batch.
    p.FullCond.clear();
    p.SeekCond.clear();
    p.MoveBatch.clear();
    p.RouteChosen = 0;
    p.RouteName.clear();
    p.RouteCode.clear();
    p.RangeFrom.clear();
    p.RangeTo.clear();
    p.SearchText.clear();
    if (chkMoveBatch->isChecked()) {
        const int row = spdBatchList->activeRow();
        if (row >= 1 && row <= spdBatchList->maxRows())
            p.MoveBatch = spdBatchList->text(row, 1);
        return;
    }
    const ExportRoute* route = chosenRoute();
    // Without a chosen route the cleared fields stand, and step 3 receives an empty SeekCond and
    // RouteCode.
    if (!route)
        return;
    const QString text = RouteSearchText(route->code, txtCond->text());
    // The box is brought in line with the text actually searched for, since SearchText is read
    // back from it below.
    if (text != txtCond->text())
        txtCond->setText(text);
    p.SeekCond = SeekCondition(route->code, txtFrom->text(), txtTo->text(), text, chosenScheme());
    p.RouteChosen = -1;
    p.RouteName = cboConList->currentText();
    p.RouteCode = route->code;
    p.RangeFrom = txtFrom->text();
    p.RangeTo = txtTo->text();
    p.SearchText = txtCond->text();
}

void frmExport02::cmdBack_Click()
{
    moveTo(PreviousExportStep(this));
}
