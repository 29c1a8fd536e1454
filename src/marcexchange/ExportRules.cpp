/*
 * Turns the operator's choices into SQL conditions and into the texts that repeat them. A route's
 * code steers the path: RouteSearchText filters the typed text, SeekCondition builds the route's
 * condition, CompleteCondition joins it with the result of FilterText and names the join, and
 * RecordSelection picks the tables for that name. The condition and the join kind must therefore
 * come from the same CompleteCondition call. A select that fails leaves the caller's output as it
 * was.
 */
#include "marcexchange/ExportRules.h"

#include "core/CodeLookups.h"
#include "core/LibDb.h"
#include "core/ResultShape.h"
#include "core/SysParams.h"
#include "core/TextHelpers.h"
#include "core/TypedTextSql.h"
#include "marc/IndexParams.h"
#include "marc/Stopwords.h"
#include "marcexchange/MarcExchangeParam.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/text/Gbk.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kRouteSection = QStringLiteral("导出使用检索途径");
const QString kCrLf = QStringLiteral("\r\n");
// The route file's reader took at most this many bytes of a value.
constexpr int kRouteValueBytes = 255;

// A range bound or a scheme as a literal. An empty box is NULL, as the empty literal was on the
// database the texts were written for: it matches no record instead of every one.
QString BoundLiteral(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("NULL") : QuoteSqlText(text);
}

} // namespace

QString ExportRouteFile()
{
    return GetSysInfo(17).toString() + QStringLiteral("BM_MarcIDX.ini");
}

int ExportRouteRoom()
{
    constexpr int kOwnRoutes = 3; // 01, 91, 94
    return gIdxParamRows + kOwnRoutes;
}

QVector<ExportRoute> ReadExportRoutes(const QString& fileName, int maxRoutes)
{
    QVector<ExportRoute> routes;
    const PrivateProfile profile(fileName);
    // The limit counts keys, not routes: a value passed over for want of a colon still uses up one
    // of maxRoutes.
    for (int i = 0; i < maxRoutes; ++i) {
        const QString key = QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0'));
        // The limit is in GBK bytes, where a Chinese character takes two. The code stands behind
        // the name, so a value that is too long loses the end of its code first.
        const QString value = gbk::leftBytes(profile.value(kRouteSection, key), kRouteValueBytes);
        if (value.isEmpty())
            break;
        // The first colon divides: a:b:c gives the name a and the code b:c.
        const qsizetype colon = value.indexOf(u':');
        if (colon < 0)
            continue;
        routes.append({ value.left(colon), value.mid(colon + 1) });
    }
    return routes;
}

QString NoRouteReason(const QString& fileName)
{
    const QString file = QDir::toNativeSeparators(fileName);
    // ReadExportRoutes gives the same empty list for an absent file and for one without routes;
    // this check tells the two apart.
    if (!QFileInfo(fileName).isFile())
        return QStringLiteral("没有检索途径：找不到检索途径文件 %1").arg(file);
    return QStringLiteral("没有检索途径：%1 的[%2]中没有检索途径").arg(file, kRouteSection);
}

bool IsRangeRoute(const QString& code)
{
    return code == QLatin1String("01") || code == QLatin1String("94");
}

QString RouteSearchText(const QString& code, const QString& text)
{
    // A text made up of stopwords alone comes back empty from the filter.
    if (IsRangeRoute(code) || code == QLatin1String("91") || !IsStopwordGroup(code))
        return text;
    return ApplyStopwords(text);
}

QString SeekCondition(
    const QString& code, const QString& from, const QString& to, const QString& text, const QString& clsId)
{
    // Both bounds are inclusive. With one box empty its comparison is with NULL, so the whole
    // condition selects nothing.
    if (code == QLatin1String("01"))
        return QStringLiteral("marc.marc_rec_no>=") + BoundLiteral(from) + QStringLiteral(" AND ")
            + QStringLiteral("marc.marc_rec_no<=") + BoundLiteral(to);
    // An empty scheme gives cls_id=NULL, which is not true for any row, so a call number is not
    // searched across all schemes.
    if (code == QLatin1String("91"))
        return QStringLiteral("call_no_lst.call_no LIKE ") + LikePrefixWildcardPattern(text.toUpper())
            + QStringLiteral(" AND ") + QStringLiteral("call_no_lst.cls_id=") + BoundLiteral(clsId);
    if (code == QLatin1String("94"))
        return QStringLiteral("marc.cata_date>=") + BoundLiteral(from) + QStringLiteral(" AND ")
            + QStringLiteral("marc.cata_date<=") + BoundLiteral(to);
    // Only the search text is put in upper case; the column is compared as it is stored.
    return QStringLiteral("marc_idx.marc_idx_grp=") + QuoteSqlText(code) + QStringLiteral(" AND ")
        + QStringLiteral("marc_idx.marc_idx_cont LIKE ") + LikePrefixWildcardPattern(text.toUpper());
}

QString FilterText(const ExportFilters& f)
{
    QString t;
    if (!f.docType.isEmpty())
        t += QStringLiteral(" marc.doc_type_code=") + QuoteSqlText(f.docType) + QStringLiteral(" AND ");
    if (!f.country.isEmpty())
        t += QStringLiteral(" marc.country_code=") + QuoteSqlText(f.country) + QStringLiteral(" AND ");
    if (!f.lang.isEmpty())
        t += QStringLiteral(" marc.lang_code=") + QuoteSqlText(f.lang) + QStringLiteral(" AND ");
    if (!f.marcType.isEmpty())
        t += QStringLiteral(" marc.marc_type=") + QuoteSqlText(f.marcType) + QStringLiteral(" AND ");
    if (!f.useFlag.isEmpty())
        t += QStringLiteral(" marc.marc_use_flag=") + QuoteSqlText(f.useFlag) + QStringLiteral(" AND ");
    // The lower bound's literal runs into the "AND" after it; NULL needs the blank a literal's
    // closing apostrophe stands in for.
    const QString low = f.beginNo.isEmpty() ? QStringLiteral("NULL ") : QuoteSqlText(f.beginNo);
    // This pair is added even when both boxes are empty, so the filter text is never empty and
    // CompleteCondition can put AND before it unchecked.
    t += QStringLiteral(" marc.marc_rec_no >= ") + low + QStringLiteral("AND marc.marc_rec_no <= ")
        + BoundLiteral(f.endNo) + QStringLiteral(" AND ");
    // Each piece ends in " AND ", five characters, so the chop takes off exactly the last one.
    t.chop(5);
    return t.trimmed();
}

ExportCondition CompleteCondition(const QString& seekCond, const QString& routeCode, const QString& filterText)
{
    if (seekCond.isEmpty())
        return { filterText, QString() };
    // The condition is on marc itself, which the select reads anyway, so no join is named.
    if (routeCode == QLatin1String("01"))
        return { seekCond + QStringLiteral(" AND ") + filterText, QString() };
    // The link between the two tables is part of the condition; without it each matching call
    // number would pair with every record that passes the filters.
    if (routeCode == QLatin1String("91"))
        return { seekCond + QStringLiteral(" AND call_no_lst.marc_rec_no=marc.marc_rec_no AND ") + filterText,
            QStringLiteral("call_no") };
    // The subquery yields a record once however many of its index entries match. Route 94 takes
    // this form too: its marc.cata_date refers to the outer record, which must also have a row in
    // marc_idx.
    return { filterText + QStringLiteral(" AND marc_rec_no IN (SELECT marc_rec_no FROM marc_idx WHERE ") + seekCond
            + u')',
        QStringLiteral("marc_idx") };
}

KeySelection RecordSelection(const QString& joinKind, const QString& fullCond)
{
    // Only this form reads two tables, where a record with several matching call numbers gives
    // several rows. The kinds "marc_idx" and "" both read marc alone, since the subquery is
    // already inside the condition.
    if (joinKind == QLatin1String("call_no"))
        return { QStringLiteral("call_no_lst, marc"), QStringLiteral("call_no_lst.marc_rec_no"), fullCond, true };
    return { QStringLiteral("marc"), QStringLiteral("marc.marc_rec_no"), fullCond };
}

short LoadTransferBatches(QStringList& batches)
{
    ResultShape rows;
    if (LIB_DB_Select(QStringLiteral("SELECT DISTINCT transfer_doc.move_batch FROM transfer_doc"
                                     " WHERE cata_flag='3' ORDER BY transfer_doc.move_batch"),
            rows)
        < 0)
        return -1;
    batches.clear();
    for (int k = 0; k < rows.recordCount(); ++k)
        batches << rows.text(0, k);
    return 0;
}

short LoadTransferBatchSummary(const QString& batch, TransferBatchSummary& summary)
{
    ResultShape rows;
    const QString sql = QStringLiteral("SELECT transfer_doc.move_batch, transfer_doc.copys, transfer_doc.store_flag,"
                                       " transfer_doc.send_store_date, transfer_doc.remark FROM transfer_doc"
                                       " WHERE transfer_doc.move_batch=")
        + QuoteSqlText(batch);
    if (LIB_DB_Select(sql, rows) < 0)
        return -1;
    // Starts from the defaults, since copies is added to and stored is only ever cleared below;
    // values of a batch shown before would carry over.
    summary = TransferBatchSummary();
    summary.documents = rows.recordCount();
    for (int i = 0; i < rows.recordCount(); ++i) {
        summary.copies += rows.value(1, i).toLongLong();
        if (rows.text(2, i).trimmed().isEmpty())
            summary.stored = false;
    }
    summary.sentDate = rows.text(3, 0);
    summary.remark = rows.text(4, 0);
    return 0;
}

QString TenDigitRecordNumber(const QString& text)
{
    bool ok = false;
    const double n = text.trimmed().toDouble(&ok);
    // Text that is no number, is negative or needs more than ten digits stays as typed, so the
    // operator's entry is not lost.
    if (!ok || text.trimmed().isEmpty() || n < 0 || n > 9999999999.0)
        return text;
    // A fraction is rounded: 123 gives 0000000123 and 12.5 gives 0000000013. With the zeros, text
    // order agrees with number order; without them 9 would sort after 10.
    return QStringLiteral("%1").arg(qint64(std::llround(n)), 10, 10, QLatin1Char('0'));
}

qint32 RecordsPerFileOf(const QString& text)
{
    const double n = LeadingNumber(text);
    // The cap comes before the conversion, because a double outside the range of qint32 has no
    // defined result. A fraction is cut off: 500.9 gives 500, and 0.9 gives 0.
    return n < 1 ? 0 : qint32(qMin(n, double(std::numeric_limits<qint32>::max())));
}

QString ExportSummary(const ExportSummaryInput& in)
{
    // The + binds tighter than the ?:, so the holdings phrase can follow only the standard
    // format's title.
    QString s = in.internalFormat ? QStringLiteral("系统内部MARC格式输出")
                                  : QStringLiteral("标准MARC格式输出 (包括只导出MARC指定字段文本)")
            + (in.withHoldings ? QStringLiteral("生成馆藏信息") : QString());
    s += kCrLf + kCrLf;
    if (in.routeShown) {
        s += in.routeName;
        if (IsRangeRoute(in.routeCode))
            s += QStringLiteral("从") + in.from + QStringLiteral("到") + in.to + kCrLf;
        else
            s += QStringLiteral("等于") + in.text;
    }
    s += kCrLf + kCrLf;
    s += QStringLiteral("MARC基本参数") + kCrLf;
    s += in.listTexts.join(u' ') + kCrLf;
    s += QStringLiteral("MARC放弃字段") + kCrLf;
    // The last tag gets its comma too: 010 and 200 give "010,200,".
    for (const QString& tag : in.discardFields)
        s += tag + u',';
    s += kCrLf + kCrLf;
    if (in.internalFormat) {
        s += QStringLiteral("馆藏信息选择") + kCrLf;
        if (in.allLocations)
            s += QStringLiteral("选择所有馆藏地") + kCrLf;
        else
            for (const QString& name : in.locationNames)
                s += name + u',';
        s += kCrLf;
        s += kCrLf + in.groupCaption + kCrLf + kCrLf;
    }
    s += kCrLf + in.fileTypeCaption;
    return s;
}

ExportSummaryInput SummaryInputOf(const ExchangeParams& p)
{
    ExportSummaryInput in;
    in.internalFormat = p.ExportType == ExportKind::InternalMarc;
    in.withHoldings = p.WithHoldings != 0;
    in.routeShown = p.RouteChosen != 0;
    in.routeName = p.RouteName;
    in.routeCode = p.RouteCode;
    in.from = p.RangeFrom;
    in.to = p.RangeTo;
    in.text = p.SearchText;
    in.listTexts = p.ParamTexts;
    in.discardFields = p.DiscardFields;
    in.allLocations = p.AllLocations != 0;
    // Names keep the order of the codes; ExportSummary prints them only for the internal format
    // with allLocations false.
    for (const QString& code : p.Locations)
        in.locationNames << GetLocationName(code);
    in.groupCaption = ExportGroupCaption(p.SplitByLocation);
    in.fileTypeCaption = ExportFileTypeCaption(p.FileType);
    return in;
}

QString ExportGroupCaption(qint16 splitByLocation)
{
    // Any value but 0 counts as a file per location.
    return splitByLocation == 0 ? QStringLiteral("合并输出一个文件") : QStringLiteral("按馆藏地分别输出成不同文件");
}

QString ExportFileTypeCaption(qint16 fileType)
{
    return fileType == 0 ? QStringLiteral("MARC流文件类型") : QStringLiteral("MARC行文本文件类型");
}
