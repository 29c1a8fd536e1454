#pragma once

#include "core/JobPages.h"

#include <QString>
#include <QStringList>
#include <QVector>

class ResultShape;
struct ExchangeParams;

// The rules of the export wizard that need no window: the search routes of the route file, the
// conditions built from the operator's choices, the record select and the summary of step 6.

// A search route of the route file: its display name and its code ("01" record numbers, "91" call
// number of a scheme, "94" cataloguing date, any other code an index group).
struct ExportRoute
{
    QString name;
    QString code;
};

// The route file: BM_MarcIDX.ini in the program's CFG/BM/BaseParam folder.
QString ExportRouteFile();
// How many routes step 2 offers at most: one per row of the index parameters (gIdxParamRows), and the
// three routes of their own (record numbers, call number, cataloguing date) besides, so that a route
// file naming every index group loses none of them.
int ExportRouteRoom();
// Reads the routes of section [导出使用检索途径], keys "001", "002" ... in order, at most maxRoutes.
// An absent or empty key ends the list; a value without ":" names no route and is passed over.
QVector<ExportRoute> ReadExportRoutes(const QString& fileName, int maxRoutes);

bool IsRangeRoute(const QString& code); // "01" and "94" take a from and a to text

// The search text of an index group as it enters the condition: with the group's stopword filter
// applied when the group has one. Other routes take the text as typed.
QString RouteSearchText(const QString& code, const QString& text);

// The condition of a route (step 2's Next). text is the search text after RouteSearchText; clsId
// the scheme of route "91". The text is a prefix in which "%" and "_" are the wildcards of a LIKE, as
// in every search box of the program (the word list, the book-number maxima): "I24_" finds I247 and
// I248 alike.
QString SeekCondition(
    const QString& code, const QString& from, const QString& to, const QString& text, const QString& clsId);

// Step 3's filters: each code empty for "any".
struct ExportFilters
{
    QString docType;
    QString country;
    QString lang;
    QString marcType;
    QString useFlag;
    QString beginNo;
    QString endNo;
};
QString FilterText(const ExportFilters& filters);

struct ExportCondition
{
    QString fullCond;
    QString joinKind;
};
// FullCond and JoinKind from the route's condition, the route chosen on step 2 and step 3's filters.
ExportCondition CompleteCondition(const QString& seekCond, const QString& routeCode, const QString& filterText);

// The handover batches step 2 offers: each batch of catalogued transfer documents once, in order.
// 0, or -1 with the error record filled.
short LoadTransferBatches(QStringList& batches);
// What step 2 shows of a batch: its documents, their copies, whether every one is stored, and the
// send date and remark of its first document.
struct TransferBatchSummary
{
    int documents = 0;
    qint64 copies = 0; // whole copies, summed exactly
    bool stored = true; // no document without a store flag
    QString sentDate;
    QString remark;
};
// 0, or -1 with the error record filled.
short LoadTransferBatchSummary(const QString& batch, TransferBatchSummary& summary);

// The record numbers a run writes: those of the records fullCond selects, through the call numbers
// when joinKind is "call_no" (a record with several once).
KeySelection RecordSelection(const QString& joinKind, const QString& fullCond);

// A record-number box on leaving it: a number becomes ten digits with leading zeros.
QString TenDigitRecordNumber(const QString& text);
// The records per file a count box gives: the whole number it begins with; 0 for an empty or
// non-numeric text.
qint32 RecordsPerFileOf(const QString& text);

// What the summary of step 6 is made of.
struct ExportSummaryInput
{
    bool internalFormat = true;
    bool withHoldings = false;
    bool routeShown = false; // no batch and a route chosen
    QString routeName;
    QString routeCode;
    QString from;
    QString to;
    QString text;
    QStringList listTexts; // the five lists of step 3 as shown
    QStringList discardFields;
    bool allLocations = true;
    QStringList locationNames;
    QString groupCaption;
    QString fileTypeCaption;
};
QString ExportSummary(const ExportSummaryInput& in);
// The summary's input from what the steps recorded.
ExportSummaryInput SummaryInputOf(const ExchangeParams& p);

// The captions of step 4's two choices (0 one file, 1 a file per location) and of step 5's two file
// types (0 stream, 1 line text); the summary repeats the chosen one.
QString ExportGroupCaption(qint16 splitByLocation);
QString ExportFileTypeCaption(qint16 fileType);
