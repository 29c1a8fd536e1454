#pragma once

#include <optional>

#include "commands/GridPrintDocument.h"
#include "commands/PrintBufferLoaders.h"

#include <QDialog>
#include <QPrinter>

class DataGrid;
class PrintBufferGrid;
class QLabel;
class QPrintPreviewWidget;
class QTableView;
class QTableWidget;
class QToolBar;
class QToolButton;

// The print-preview window: one list, copied into the print buffer by a loader, fitted to the
// width of the page and shown as a paged document in a modal preview, from which the operator
// prints (to any printer, or to a PDF file), changes the printer set-up, or exports the buffer as
// "|"-separated text. Each print run uses a window of its own:
//
//   frmNewPrint preview(this);
//   preview.lblHeader->setText(QStringLiteral("日期：") + GetSysInfo(1).toString());
//   preview.Spd702Flex(*spdLocation, 1);
//   preview.PrintAll(QStringLiteral("|馆藏地管理"), QStringLiteral("||第%d页"), QString(), QString());
//
// The page header and footer texts are split at "|" into left, centre and right parts, with the
// page number in place of "%d". lblHeader's caption is the title paragraph above the grid and
// lblFooter's the closing paragraph below it, each in its label's font; page footers use
// lblFooter's font as well, page headers the window's font; a MARC work list prints both in the
// buffer's font.
class frmNewPrint : public QDialog
{
    Q_OBJECT

public:
    explicit frmNewPrint(QWidget* parent = nullptr);
    ~frmNewPrint() override;

    // Loaders (see PrintBufferLoaders.h); false when the source was refused.
    bool Spd702Flex(const DataGrid& spdSrc, short iOrder);
    // Any spreadsheet object with maxRows(), maxCols(), text(row, col) and columnWidthTwips(col).
    template <class Spread> bool Spd2Flex(const Spread& spdSrc, short iOrder)
    {
        return LoadSpreadIntoBuffer(*vsfBuf, SpreadMembers<Spread>(spdSrc), iOrder);
    }
    bool SpdSel2Flex(const DataGrid& spdSourse, short Row1, short Row2, short Col1, short Col2, short iOrder);
    bool F1Book2Flex(const QTableView& F1BookSrc);
    bool Flex2Flex(const QTableWidget& vsfSrc, short iGroup);
    bool LoadArray2Flex(const QList<QVariantList>& PrtArray);
    // A MARC work list; the title paragraph takes the buffer's font name.
    bool FormatWorkList(short iBM_Mode);
    void subColAlign(short iCol, short iAlign);

    // Fits the whole buffer to the page and shows it (returns when the preview is closed), or with
    // m_iDrtPrint set prints it at once without showing anything. Every printed column is as wide as
    // its widest cell and its caption need in the print font; a list too wide for an upright page
    // turns it across, then prints smaller and wraps its text cells, so that no cell is cut and no
    // number wrapped. A document name, when given,
    // names the print job; an abort message, when given, is the text of the box shown while
    // printing, whose button then reads "确定". A buffer of width 0 prints and shows nothing.
    void PrintAll(const QString& strHead, const QString& strFoot, const QString& strDocName, const QString& strAbtMsg);
    // The same for rows Row1 .. Row2 and columns Col1 .. Col2 of the buffer; every other row and
    // column is hidden. The columns are fitted before the hiding, so a narrow block prints narrow,
    // and the preview keeps its zoom.
    void PrintSel(int Row1, int Col1, int Row2, int Col2, const QString& strHead, const QString& strFoot,
        const QString& strDocName, const QString& strAbtMsg);

    // The buttons' commands: the printer set-up (paper and orientation; the list is fitted and
    // drawn again when the operator confirms) and the export of the buffer to a text file.
    void picBtn_Click();
    void ExportGridText();
    // Fits the buffer to the printer's current page again (in the orientation the operator chose)
    // and draws the preview anew.
    void RefitAndRender();

    QPrinter& printer() { return m_printer; }
    // The document as the preview draws it.
    GridPrintSetup documentSetup() const;
    double fitRatio() const { return m_fitRatio; }

    short m_iDrtPrint = 0; // non-zero: print at once instead of showing the preview
    QLabel* lblHeader;
    QLabel* lblFooter;
    PrintBufferGrid* vsfBuf;
    QPrintPreviewWidget* vsp;
    QToolButton* picBtn;
    QToolButton* picBtn2;

private:
    void buildToolBar(QToolBar* bar);
    void prepare(const QString& strHead, const QString& strFoot, const QString& strDocName, const QString& strAbtMsg);
    void showOrPrint();
    bool FitGridToPage(bool mayTurnPage);
    void RenderPreview();
    void printOnPrinter();
    void printCommand();

    QPrinter m_printer;
    QString m_pageHeader;
    QString m_pageFooter;
    QString m_abortText;
    QFont m_headerFontAtLoad;
    std::optional<QFont> m_pageFont; // the font of page headers and footers, once a loader chose one
    std::optional<QFont> m_listFont; // the buffer's font before the first fit, which every fit starts from
    int m_widthBeforeFit = 0;
    double m_fitRatio = 0;
};

// Prints a list window's grid through the preview: the server's date above it, the rows numbered, the
// page header given (a centred title is "|" + title) and the page number below. A list longer than a
// print takes prints nothing: the operator is told how many rows it has and the most a print takes, and
// is offered the whole list as a "|"-separated text file instead.
void PrintListGrid(QWidget* parent, const DataGrid& grid, const QString& pageHeader);
