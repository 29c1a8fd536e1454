/*
 * Carries one list from its source to paper or a text file. A loader fills vsfBuf, FitGridToPage
 * sets the buffer's font and column widths for the printer's page, prepare stores the texts, and
 * showOrPrint opens the preview or prints directly. Preview and printer are both drawn by
 * PrintGridDocument from a fresh documentSetup(), so the buffer, the two labels and m_printer are
 * the state they share. Loading has to come before PrintAll or PrintSel, which return at once when
 * the buffer has no width. PrintListGrid runs the whole sequence for a list window and turns to a
 * file export when the loader refuses the list.
 */
#include "commands/frmNewPrint.h"

#include "commands/BufferExport.h"
#include "commands/PageLayout.h"
#include "commands/PrintBufferGrid.h"
#include "core/FileDialogs.h"
#include "core/FileJobPaths.h"
#include "core/Messages.h"
#include "core/SysParams.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/ButtonKeys.h"
#include "platform/widgets/ProgramIcons.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QProgressDialog>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

namespace {

constexpr int kSideMargin = 680;
constexpr int kButtonPictureSize = 14;
const QColor kHeaderRowBackground(0xE0, 0xE0, 0xE0);
// A list too wide for the page prints smaller down to this share of its font before text cells
// wrap, and smaller still only when even wrapped cells would not fit.
constexpr double kSmallestUnwrappedFont = 0.8;
constexpr double kFontStep = 0.9;
constexpr double kSmallestPointSize = 3.0;

// A font sized in pixels reports a point size of -1, so the pixel size is scaled instead. It is
// kept at 1 or more because Qt refuses a pixel size of zero.
QFont scaledFont(const QFont& font, double scale)
{
    QFont scaled = font;
    if (font.pointSizeF() > 0)
        scaled.setPointSizeF(font.pointSizeF() * scale);
    else
        scaled.setPixelSize(std::max(1, qRound(font.pixelSize() * scale)));
    return scaled;
}

bool isUpright(const QPrinter& printer)
{
    return printer.pageLayout().orientation() == QPageLayout::Portrait;
}

} // namespace

frmNewPrint::frmNewPrint(QWidget* parent)
    : QDialog(parent)
    , lblHeader(new QLabel(this))
    , lblFooter(new QLabel(this))
    , vsfBuf(new PrintBufferGrid(this))
    , m_printer(QPrinter::HighResolution)
{
    setObjectName(QStringLiteral("frmNewPrint"));
    setWindowTitle(QStringLiteral("打印预览"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    // The labels only carry text and font for documentSetup() and are not part of the window's
    // layout, so they stay hidden.
    lblHeader->hide();
    lblFooter->hide();
    // The side margins come from kSideMargin in the document set-up, so the printer's own are set
    // to zero.
    m_printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    m_headerFontAtLoad = font();

    // The widget needs a constructed printer. vsp is declared before m_printer, so creating it in
    // the initialiser list would hand over a printer that does not exist yet.
    vsp = new QPrintPreviewWidget(&m_printer, this);
    // The set-up is built anew at each paint, so texts, fonts and widths changed since the last
    // one appear as soon as the preview is updated.
    connect(vsp, &QPrintPreviewWidget::paintRequested, this,
        [this](QPrinter* printer) { PrintGridDocument(*printer, documentSetup()); });
    auto* bar = new QToolBar(this);
    buildToolBar(bar);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(vsp, 1);
}

frmNewPrint::~frmNewPrint() = default;

void frmNewPrint::buildToolBar(QToolBar* bar)
{
    // Every command has its key: the preview is worked without a mouse, and Ctrl+P prints as it does
    // everywhere.
    GiveCommandKey(bar->addAction(QStringLiteral("打印"), this, &frmNewPrint::printCommand), QKeySequence::Print);
    bar->addSeparator();
    GiveCommandKey(
        bar->addAction(QStringLiteral("上一页"), this, [this] { vsp->setCurrentPage(vsp->currentPage() - 1); }),
        QKeySequence(Qt::Key_PageUp));
    GiveCommandKey(
        bar->addAction(QStringLiteral("下一页"), this, [this] { vsp->setCurrentPage(vsp->currentPage() + 1); }),
        QKeySequence(Qt::Key_PageDown));
    bar->addSeparator();
    GiveCommandKey(bar->addAction(QStringLiteral("放大"), vsp, [this] { vsp->zoomIn(); }), QKeySequence::ZoomIn);
    GiveCommandKey(bar->addAction(QStringLiteral("缩小"), vsp, [this] { vsp->zoomOut(); }), QKeySequence::ZoomOut);
    GiveCommandKey(bar->addAction(QStringLiteral("适合宽度"), vsp, &QPrintPreviewWidget::fitToWidth),
        QKeySequence(Qt::CTRL | Qt::Key_1));
    GiveCommandKey(bar->addAction(QStringLiteral("整页"), vsp, &QPrintPreviewWidget::fitInView),
        QKeySequence(Qt::CTRL | Qt::Key_0));
    bar->addSeparator();
    const auto pictureButton = [this, bar](const QString& icon, const QString& tip) {
        auto* button = new QToolButton(bar);
        button->setIcon(ProgramIcon(icon));
        button->setIconSize(QSize(kButtonPictureSize, kButtonPictureSize));
        button->setToolTip(tip);
        button->setAutoRaise(false); // a raised frame, sunk while pressed
        PressOnEnterWithoutDefault(button);
        bar->addWidget(button);
        return button;
    };
    picBtn = pictureButton(QStringLiteral("Print"), QStringLiteral("打印设置"));
    picBtn2 = pictureButton(QStringLiteral("Save"), QStringLiteral("导出文件"));
    connect(picBtn, &QToolButton::clicked, this, &frmNewPrint::picBtn_Click);
    connect(picBtn2, &QToolButton::clicked, this, &frmNewPrint::ExportGridText);
    // The picture buttons' keys, beside their tips.
    const std::pair<QToolButton*, QKeySequence> pictureKeys[] = {
        { picBtn, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P) },
        { picBtn2, QKeySequence(Qt::CTRL | Qt::Key_E) },
    };
    // Each picture button gets an action of the window that carries its key and clicks the button,
    // so key and mouse take the same path. The button takes its tip back from the action only
    // after GiveCommandKey has run, so that it shows whatever tip the action has by then.
    for (const auto& [button, key] : pictureKeys) {
        auto* command = new QAction(button->toolTip(), this);
        addAction(command);
        GiveCommandKey(command, key);
        button->setToolTip(command->toolTip());
        connect(command, &QAction::triggered, button, &QToolButton::click);
    }
}

// SpreadMembers lets the shared loader read a DataGrid the way it reads the other spreadsheets
// given to Spd2Flex. The loader's false is passed on, and the caller has to check it before
// printing.
bool frmNewPrint::Spd702Flex(const DataGrid& spdSrc, short iOrder)
{
    return LoadSpreadIntoBuffer(*vsfBuf, SpreadMembers<DataGrid>(spdSrc), iOrder);
}

bool frmNewPrint::SpdSel2Flex(const DataGrid& spdSourse, short Row1, short Row2, short Col1, short Col2, short iOrder)
{
    return LoadSpreadBlockIntoBuffer(*vsfBuf, SpreadMembers<DataGrid>(spdSourse), Row1, Row2, Col1, Col2, iOrder);
}

bool frmNewPrint::F1Book2Flex(const QTableView& F1BookSrc)
{
    return LoadWorkbookIntoBuffer(*vsfBuf, F1BookSrc);
}

bool frmNewPrint::Flex2Flex(const QTableWidget& vsfSrc, short iGroup)
{
    return LoadTableIntoBuffer(*vsfBuf, vsfSrc, iGroup);
}

bool frmNewPrint::LoadArray2Flex(const QList<QVariantList>& PrtArray)
{
    return LoadArrayIntoBuffer(*vsfBuf, PrtArray);
}

bool frmNewPrint::FormatWorkList(short iBM_Mode)
{
    if (!FormatWorkListCells(*vsfBuf, iBM_Mode))
        return false;
    // A work list prints its page headers and footers in the list's own font, and the title
    // paragraph takes the list's font name.
    m_pageFont = vsfBuf->font();
    // Only the family is taken over; the title keeps its own size and weight.
    QFont title = lblHeader->font();
    title.setFamily(vsfBuf->font().family());
    lblHeader->setFont(title);
    return true;
}

void frmNewPrint::subColAlign(short iCol, short iAlign)
{
    SetColumnAlignment(*vsfBuf, iCol, iAlign);
}

// The set-up points at the live buffer instead of copying it, so it must not outlive this window.
// Until FormatWorkList has chosen a page font, page headers use the window's font as it was at
// construction and page footers use lblFooter's.
GridPrintSetup frmNewPrint::documentSetup() const
{
    GridPrintSetup setup;
    setup.leftMargin = kSideMargin;
    setup.rightMargin = kSideMargin;
    setup.pageHeader = m_pageHeader;
    setup.pageFooter = m_pageFooter;
    setup.headerFont = m_pageFont.value_or(m_headerFontAtLoad);
    setup.footerFont = m_pageFont.value_or(lblFooter->font());
    setup.title = { lblHeader->text(), lblHeader->font() };
    setup.closing = { lblFooter->text(), lblFooter->font() };
    setup.grid = vsfBuf;
    return setup;
}

// Returns false, with nothing changed, when the buffer has no width. Otherwise it measures the
// printed columns with trial fonts and writes font and widths into the buffer only at the end.
// mayTurnPage is true for the first fit and false for a refit, which must keep the orientation the
// operator chose.
bool frmNewPrint::FitGridToPage(bool mayTurnPage)
{
    const int before = vsfBuf->widthTwips();
    if (before <= 0)
        return false;
    // Remembered once, so that each fit starts from the full size. Starting from the already
    // reduced font would shrink twice, 0.81 of 0.81 being about 0.66, and the print could not grow
    // again on wider paper.
    if (!m_listFont)
        m_listFont = vsfBuf->font();
    const QList<int> cols = PrintedColumns(*vsfBuf);
    QFont font = *m_listFont;
    QVector<ColumnNeed> needs = MeasurePrintedColumns(*vsfBuf, cols, font, m_printer);
    int width = PrintableGridWidth(PageWidthTwips(m_printer), kSideMargin, kSideMargin);
    // Only an upright page is turned, and only when the unwrapped columns are too wide for it. The
    // usable width has to be worked out again, as the page is now wider; the measured needs still
    // hold because the font is the same.
    if (mayTurnPage && isUpright(m_printer) && SumOfNaturalWidths(needs) > width) {
        m_printer.setPageOrientation(QPageLayout::Landscape);
        width = PrintableGridWidth(PageWidthTwips(m_printer), kSideMargin, kSideMargin);
    }
    // Smaller print first, within limits; wrapped text cells next; smaller print again only where
    // the cells would not fit even wrapped, since no cell is ever cut.
    double scale = 1.0;
    while (SumOfNaturalWidths(needs) > width && scale * kFontStep >= kSmallestUnwrappedFont) {
        scale *= kFontStep;
        font = scaledFont(*m_listFont, scale);
        needs = MeasurePrintedColumns(*vsfBuf, cols, font, m_printer);
    }
    // Goes on from the scale reached above, now comparing the widths the columns need when
    // wrapped. It stops before a step that would fall below 3 points: from 3.2 the next would be
    // 2.88, so 3.2 stays.
    while (SumOfMinimumWidths(needs) > width && font.pointSizeF() * kFontStep >= kSmallestPointSize) {
        scale *= kFontStep;
        font = scaledFont(*m_listFont, scale);
        needs = MeasurePrintedColumns(*vsfBuf, cols, font, m_printer);
    }
    // needs, shares and fitted all follow the order of cols, so entry i belongs to buffer column
    // cols[i] and not to column i.
    QVector<int> shares;
    for (int col : cols)
        shares.append(vsfBuf->columnWidthTwips(col));
    const QVector<int> fitted = FitColumnWidths(needs, shares, width);
    // Columns that do not print keep their share of the plain scaling.
    QVector<int> widths;
    for (int col = 0; col < vsfBuf->columnCount(); ++col)
        widths.append(vsfBuf->columnWidthTwips(col));
    // Scales all the columns and yields the ratio fitRatio() reports. The fitted widths are put in
    // afterwards; the other way round they would be scaled a second time.
    m_fitRatio = ScaleColumnWidths(widths, before, width);
    for (int i = 0; i < cols.size(); ++i)
        widths[cols[i]] = fitted[i];
    m_widthBeforeFit = before;
    vsfBuf->setFont(font);
    vsfBuf->setWidthTwips(width);
    for (int col = 0; col < widths.size(); ++col)
        vsfBuf->setColumnWidthTwips(col, widths[col]);
    // Row 0 holds the captions. The check keeps an empty buffer from being addressed at a row it
    // does not have.
    if (vsfBuf->rowCount() > 0)
        vsfBuf->setRowBackground(0, kHeaderRowBackground);
    return true;
}

// Makes the preview widget emit paintRequested, and the handler connected in the constructor then
// draws the document again.
void frmNewPrint::RenderPreview()
{
    vsp->updatePreview();
}

// An empty document name or abort message leaves the earlier value in place, while the page header
// and footer are replaced even by empty texts.
void frmNewPrint::prepare(
    const QString& strHead, const QString& strFoot, const QString& strDocName, const QString& strAbtMsg)
{
    if (!strDocName.isEmpty())
        m_printer.setDocName(strDocName);
    if (!strAbtMsg.isEmpty())
        m_abortText = strAbtMsg;
    m_pageHeader = strHead;
    m_pageFooter = strFoot;
}

void frmNewPrint::showOrPrint()
{
    if (m_iDrtPrint == 0) {
        RenderPreview();
        setWindowState(windowState() | Qt::WindowMaximized);
        // The window the preview came from takes the keys again when it closes: without a window manager
        // that hands activation back, the list's next Ctrl+P would go nowhere.
        QPointer<QWidget> from = QApplication::activeWindow();
        exec();
        if (from && from->isVisible())
            from->activateWindow();
    } else if (m_printer.isValid()) {
        printOnPrinter();
    }
}

void frmNewPrint::PrintAll(
    const QString& strHead, const QString& strFoot, const QString& strDocName, const QString& strAbtMsg)
{
    if (!FitGridToPage(true))
        return;
    // A fixed zoom keeps its factor when the window is maximized; the fit modes would work it out
    // again from the new size.
    vsp->setZoomMode(QPrintPreviewWidget::CustomZoom);
    vsp->setZoomFactor(1.0);
    prepare(strHead, strFoot, strDocName, strAbtMsg);
    showOrPrint();
}

void frmNewPrint::PrintSel(int Row1, int Col1, int Row2, int Col2, const QString& strHead, const QString& strFoot,
    const QString& strDocName, const QString& strAbtMsg)
{
    if (!FitGridToPage(true))
        return;
    // Both bounds are included and every row is set, so a row hidden earlier shows again if it
    // lies in the block. With Row1 = 3 and Row2 = 5, rows 0 to 2 and those from 6 on are hidden,
    // the caption row among them.
    for (int row = 0; row < vsfBuf->rowCount(); ++row)
        vsfBuf->setRowHidden(row, row < Row1 || row > Row2);
    for (int col = 0; col < vsfBuf->columnCount(); ++col)
        vsfBuf->setColumnHidden(col, col < Col1 || col > Col2);
    prepare(strHead, strFoot, strDocName, strAbtMsg);
    showOrPrint();
}

void frmNewPrint::RefitAndRender()
{
    FitGridToPage(false);
    RenderPreview();
}

// The dialog writes the paper and orientation straight into m_printer, which the refit then reads.
void frmNewPrint::picBtn_Click()
{
    QPageSetupDialog dialog(&m_printer, this);
    if (dialog.exec() == QDialog::Accepted)
        RefitAndRender();
}

void frmNewPrint::printCommand()
{
    QPrintDialog dialog(&m_printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The print dialog may have changed the printer, paper or orientation. Without this refit the
    // columns would still have the widths of the former page.
    RefitAndRender();
    printOnPrinter();
}

void frmNewPrint::printOnPrinter()
{
    // A print to a file chosen in the print box: never over the database.
    if (const QString file = m_printer.outputFileName(); !DatabaseFileAmong({ file }).isEmpty()) {
        ShowMessage(QStringLiteral("E没有打印：") + DatabaseFileReason(file));
        return;
    }
    // A caller's own text changes the button's caption to "确定", but it is still the cancel button:
    // pressing it makes wasCanceled() true.
    const bool own = !m_abortText.isEmpty();
    QProgressDialog progress(own ? m_abortText : QStringLiteral("正在打印..."),
        own ? QStringLiteral("确定") : QStringLiteral("取消"), 0, 0, this);
    progress.setWindowTitle(windowTitle());
    // The callback below handles events in the middle of printing. Being modal, the box keeps the
    // preview from taking another print command meanwhile.
    progress.setWindowModality(Qt::WindowModal);
    progress.show();
    // Printing runs in the window's own thread, so a click on the button is noticed only through
    // processEvents(). The callback answers false once the box was cancelled.
    PrintGridDocument(m_printer, documentSetup(), [&progress](int) {
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    });
}

namespace {

// Asks for a file and writes the text into it in the encoding the operator picks.
void exportText(QWidget* parent, const std::function<QString()>& text)
{
    FileDialogRequest request;
    request.title = QStringLiteral("保存到文件(请注意选择适当的编码)");
    request.folder = GetSysInfo(13).toString();
    request.filters = QStringList { QStringLiteral("GBK编码文件(*.txt)"), QStringLiteral("Unicode编码文件(*.txt)") };
    const FileDialogAnswer answer = AskSaveFileName(parent, request);
    if (answer.fileName.isEmpty())
        return;
    if (QFileInfo::exists(answer.fileName) && ShowMessage(QStringLiteral("WCF011")) == PromptAnswer::Cancel)
        return;
    // Filter indexes count from 1 in the order of the filters above, so index 1 is GBK and any
    // other answer writes UTF-16. Reordering the filters means changing this test too.
    const ExportEncoding encoding = answer.filterIndex == 1 ? ExportEncoding::Gbk : ExportEncoding::Utf16;
    QString error;
    if (!WriteExportText(text(), answer.fileName, encoding, &error))
        ShowMessage(QStringLiteral("E文件%1无法写入：%2").arg(answer.fileName, error));
}

} // namespace

void frmNewPrint::ExportGridText()
{
    exportText(this, [this] { return BufferExportText(*vsfBuf); });
}

void PrintListGrid(QWidget* parent, const DataGrid& grid, const QString& pageHeader)
{
    // The window lives on the stack: PrintAll returns only after the preview is closed or the
    // print has run.
    frmNewPrint preview(parent);
    preview.lblHeader->setText(QStringLiteral("日期：") + GetSysInfo(1).toString());
    if (preview.Spd702Flex(grid, 1)) {
        // The two leading bars leave the left and centre parts empty, so page 3 reads "第3页" at the
        // right.
        preview.PrintAll(pageHeader, QStringLiteral("||第%d页"), QString(), QString());
        return;
    }
    // The print buffer holds at most kMaxBufferIndex rows besides the captions: a longer list is
    // offered whole as a file, never printed in part.
    const QString question = QStringLiteral("Q列表共有%1行，一次最多能打印%2行，没有打印。\n"
                                            "要把整个列表导出到文本文件（可在其他程序中分批打印）吗？")
                                 .arg(grid.maxRows())
                                 .arg(kMaxBufferIndex);
    if (ShowMessage(question) == PromptAnswer::Cancel)
        return;
    // Reads the grid itself, since the buffer did not take the list. The captured reference is
    // good because exportText calls the function before it returns.
    exportText(parent, [&grid] { return SpreadExportText(SpreadMembers<DataGrid>(grid), 1); });
}
