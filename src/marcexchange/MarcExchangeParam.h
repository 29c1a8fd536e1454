#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The kinds of file the exchange wizards write and read. Each kind keeps the number it has always had.
enum class ExportKind : qint16
{
    InternalMarc = 0, // the system's own MARC, with the fields that carry the copies to another branch
    StandardMarc = 1,
};
// Every kind there is: a kind missing here is no kind, and the wizards run nothing for it.
const QList<ExportKind>& ExportKinds();

// What the operator chose on the steps of the export and import wizards. Each step's Next writes its
// fields; the writers and the import loader read only this. One instance lives from start-up to the
// end of the program and is never cleared: a run overwrites the fields its steps set, and every
// other field keeps the value of the last run that set it. Flags are -1 (true) and 0.
struct ExchangeParams
{
    ExportKind ExportType = ExportKind::InternalMarc;
    qint16 WithHoldings = 0; // the standard export adds the holdings summary field
    QString MoveBatch; // the handover batch the internal export writes; empty for none
    QString SeekCond; // the condition of the chosen search route
    qint16 RouteChosen = 0; // step 2 used a search route (no batch, a route chosen)
    QString RouteName; // that route as listed
    QString RouteCode;
    QString RangeFrom; // the from and to texts of a range route ...
    QString RangeTo;
    QString SearchText; // ... or the search text of any other, as it entered the condition
    QString FullCond; // the text after "WHERE" of the record select
    QString MarcType; // "C", "U", "c", "u"; empty for any
    QString DocTypeCode;
    QString LangCode;
    QString CountryCode;
    QString UseFlag;
    QStringList ParamTexts; // step 3's five lists as shown, for the summary
    QStringList DiscardFields; // tags removed from every record before it is written
    QStringList KeepFields; // field or subfield specs written as text columns; empty: ISO 2709
    qint16 AllLocations = 0; // the copies of every holding location
    QStringList Locations; // the ticked location codes; with AllLocations one entry never read
    qint16 SplitByLocation = 0; // 0 one file, 1 a file per chosen location
    qint16 FileType = 0; // 0 MARC stream file, 1 MARC line-text file
    QString ImportDir;
    QString ImportFile;
    qint32 RecordsPerFile = 0; // 0 one file; N a new file every N records
    QString JoinKind; // "marc_idx", "call_no" or empty: the form of the record select
};

extern ExchangeParams MarcExchangeParam;
