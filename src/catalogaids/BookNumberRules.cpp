#include "catalogaids/BookNumberRules.h"

#include "core/GuardedWrite.h"
#include "core/JobPages.h"
#include "core/LibDb.h"
#include "core/StorableText.h"

#include <QSet>

namespace {

bool isDigit(QChar ch)
{
    return ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
}

bool hasWildcard(QStringView text)
{
    return text.contains(u'%') || text.contains(u'_');
}

} // namespace

bool LikeMatches(QStringView text, QStringView pattern)
{
    // The greedy walk with one way back: on a mismatch, the last "%" takes one more character.
    qsizetype t = 0;
    qsizetype p = 0;
    qsizetype star = -1;
    qsizetype starText = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == u'%') {
            star = p++;
            starText = t;
        } else if (p < pattern.size() && (pattern[p] == u'_' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (star >= 0) {
            p = star + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'%')
        ++p;
    return p == pattern.size();
}

QString CallNumberClass(const QString& callNo, QChar separator)
{
    const qsizetype at = callNo.indexOf(separator);
    return at > 0 ? callNo.left(at) : QString();
}

QString BookNumberOf(
    const QString& callNo, const QString& cls, QChar separator, const QString& prefix, const QString& postfix)
{
    const QString head = cls + separator + prefix;
    if (!LikeMatches(callNo, head + u'%') || (!postfix.isEmpty() && !LikeMatches(callNo, u'%' + postfix)))
        return QString();
    qsizetype pos = head.size();
    while (pos < callNo.size() && !isDigit(callNo[pos]))
        ++pos;
    while (pos < callNo.size() && callNo[pos] == QLatin1Char('0'))
        ++pos;
    qsizetype end = pos;
    while (end < callNo.size() && isDigit(callNo[end]))
        ++end;
    return end > pos ? callNo.mid(pos, end - pos) : QStringLiteral("0");
}

const QString& LargerNumber(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return a.size() > b.size() ? a : b;
    return QString::compare(a, b) >= 0 ? a : b;
}

BookNumberMaximaWalk::BookNumberMaximaWalk(QChar separator, const QString& prefix, const QString& postfix)
    : m_separator(separator)
    , m_prefix(prefix)
    , m_postfix(postfix)
{
}

void BookNumberMaximaWalk::takeNumber(const QString& callNo, const QString& cls)
{
    const QString number = BookNumberOf(callNo, cls, m_separator, m_prefix, m_postfix);
    if (!number.isEmpty()) {
        QString& largest = m_largest[cls];
        largest = LargerNumber(largest, number);
    }
}

void BookNumberMaximaWalk::add(const QString& callNo)
{
    const QString cls = CallNumberClass(callNo, m_separator);
    if (cls.isEmpty())
        return;
    // A class without a wildcard, before a separator that is none, matches only call numbers that
    // begin with it and the separator: its own.
    const bool ownOnly = !hasWildcard(cls) && !hasWildcard(QString(m_separator));
    if (!m_largest.contains(cls)) {
        m_largest.insert(cls, QStringLiteral("0"));
        if (!ownOnly)
            m_patterns.append(cls);
    }
    if (ownOnly)
        takeNumber(callNo, cls);
}

void BookNumberMaximaWalk::addToPatterns(const QString& callNo)
{
    for (const QString& cls : std::as_const(m_patterns))
        takeNumber(callNo, cls);
}

QMap<QString, QString> BookNumberMaximaWalk::maxima() const
{
    QMap<QString, QString> stored;
    for (auto it = m_largest.cbegin(); it != m_largest.cend(); ++it)
        stored.insert(it.key(), m_prefix + it.value() + m_postfix);
    return stored;
}

QMap<QString, QString> BookNumberMaxima(
    const QStringList& callNumbers, QChar separator, const QString& prefix, const QString& postfix)
{
    BookNumberMaximaWalk walk(separator, prefix, postfix);
    for (const QString& callNo : callNumbers)
        walk.add(callNo);
    if (walk.patterns())
        for (const QString& callNo : callNumbers)
            walk.addToPatterns(callNo);
    return walk.maxima();
}

QStringList TakeUnstorableClasses(QMap<QString, QString>& maxima)
{
    QStringList skipped;
    for (auto it = maxima.begin(); it != maxima.end();) {
        StorableTextRule classRule;
        classRule.maxBytes = kClassNoLength;
        StorableTextRule maximumRule;
        maximumRule.maxBytes = kMaxSerialLength;
        if (UnstorableTextReason({}, it.key(), classRule).isEmpty()
            && UnstorableTextReason({}, it.value(), maximumRule).isEmpty()) {
            ++it;
            continue;
        }
        skipped.append(it.key());
        it = maxima.erase(it);
    }
    return skipped;
}

QString SkippedClassesMessage(const QStringList& classes)
{
    constexpr int kNamed = 10;
    QString named = classes.mid(0, kNamed).join(QStringLiteral("、"));
    if (classes.size() > kNamed)
        named += QStringLiteral("等");
    return QStringLiteral(
        "有%1个类号的类号或最大号超过%2个字节（或含有不能保存的字符），未生成最大号：%3。其余类号已生成。")
        .arg(QString::number(classes.size()), QString::number(kClassNoLength), named);
}

namespace {

// Hands each call number of the run's pair whose record is of the run's document type to take, a page
// at a time. The call numbers and the records are read apart and matched here: a join of the two on
// the shared server is planned from the tables' statistics, and over tables just loaded (statistics
// taken while the load was still being written) it chose a plan that ran for minutes. Each page of
// call numbers, in the order of the key, asks for the types of its own records only, through the
// records' key, and the type is compared here: with the type in the select, a database without
// statistics (the embedded one, as a rule) reads every record of the type through the type's index
// for each page, and the run grows with the square of the library. Record numbers and types compare
// as stored.
bool forEachCallNumberOfType(const BookNumberRun& run, const std::function<void(const QString& callNo)>& take)
{
    const QString selection = QStringLiteral("cls_id=") + QuoteSqlText(run.scheme)
        + QStringLiteral(" AND instr(call_no,") + QuoteSqlText(QString(run.separator)) + QStringLiteral(")>1");
    bool failed = false;
    QSet<QString> ofType; // the records of the page that are of the type
    const short read = ForEachPageRow(
        [&](const ResultShape* previous) {
            QString sql = QStringLiteral("SELECT call_no, marc_rec_no FROM call_no_lst WHERE ") + selection;
            if (previous)
                sql += QStringLiteral(" AND call_no>") + QuoteSqlText(previous->text(0, previous->recordCount() - 1));
            return sql + QStringLiteral(" ORDER BY call_no") + JobPageLimit();
        },
        [&](const ResultShape& page, int i) {
            if (i == 0) {
                QStringList records;
                for (int r = 0; r < page.recordCount(); ++r)
                    if (!page.value(1, r).isNull())
                        records << QuoteSqlText(page.value(1, r).toString());
                ofType.clear();
                ResultShape typed;
                if (!records.isEmpty()) {
                    records.removeDuplicates();
                    if (LIB_DB_SelectAsStored(QStringLiteral("SELECT marc_rec_no, doc_type_code FROM marc WHERE "
                                                             "marc_rec_no IN (")
                                + records.join(u',') + u')',
                            typed)
                        < 0) {
                        failed = true;
                        return false;
                    }
                }
                for (int r = 0; r < typed.recordCount(); ++r)
                    if (!typed.value(1, r).isNull() && typed.value(1, r).toString() == run.docType)
                        ofType.insert(typed.value(0, r).toString());
            }
            const QVariant recno = page.value(1, i);
            if (!recno.isNull() && ofType.contains(recno.toString()))
                take(SelectedCellText(page.value(0, i)));
            return true;
        });
    return read == 0 && !failed;
}

} // namespace

bool ReadBookNumberMaxima(const BookNumberRun& run, QMap<QString, QString>* maxima)
{
    BookNumberMaximaWalk walk(run.separator, run.prefix, run.postfix);
    if (!forEachCallNumberOfType(run, [&](const QString& callNo) { walk.add(callNo); }))
        return false;
    if (walk.patterns() && !forEachCallNumberOfType(run, [&](const QString& callNo) { walk.addToPatterns(callNo); }))
        return false;
    *maxima = walk.maxima();
    return true;
}

namespace {

// The document type and the scheme of the run are still stored (another workstation may have deleted
// one since the window listed them); locked until the end of the rebuild.
short requireRunCodes(const BookNumberRun& run, WriteRefusal& refusal)
{
    if (RequireRowStored(QStringLiteral("doc_type_code"), QStringLiteral("doc_type_code=") + QuoteSqlText(run.docType),
            QStringLiteral("文献类型“%1”").arg(run.docType), refusal)
        < 0)
        return -1;
    if (refusal)
        return 0;
    return RequireRowStored(QStringLiteral("classifica_code"), QStringLiteral("cls_id=") + QuoteSqlText(run.scheme),
        QStringLiteral("分类法“%1”").arg(run.scheme), refusal);
}

short replaceMaxima(const BookNumberRun& run, const QMap<QString, QString>& maxima,
    const std::function<bool(int remaining, const QString& cls)>& goOn, bool* stopped)
{
    const QString pair = QuoteSqlText(run.docType) + QLatin1Char(',') + QuoteSqlText(run.scheme);
    const QString sql = QStringLiteral("DELETE FROM max_class_serial WHERE doc_type_code = ")
        + QuoteSqlText(run.docType) + QStringLiteral(" AND cls_id = ") + QuoteSqlText(run.scheme);
    if (LIB_DB_Execute(sql, 0) != 0)
        return -1;
    int remaining = int(maxima.size());
    for (auto it = maxima.cbegin(); it != maxima.cend(); ++it) {
        if (!goOn(--remaining, it.key())) {
            *stopped = true;
            return 0;
        }
        const QString sql
            = QStringLiteral("insert into max_class_serial(doc_type_code,cls_id,cls_no,max_serial,grp_code) values(")
            + pair + QLatin1Char(',') + QuoteSqlText(it.key()) + QLatin1Char(',') + QuoteSqlText(it.value())
            + QStringLiteral(",'01')");
        if (LIB_DB_Execute(sql, 0) != 0)
            return -1;
    }
    return 0;
}

} // namespace

BookNumberRebuild RebuildBookNumberMaxima(const BookNumberRun& run,
    const std::function<bool(int remaining, const QString& cls)>& goOn, QStringList* skipped,
    std::function<void()>* refusal)
{
    LIB_DB_BeginTrans();
    // The document type and the scheme first, as a maximum's add locks them before the maxima: a run that
    // held the maxima while it waited for them would wait for an add that waits for it. Then the call
    // numbers, then the maxima: the cataloguing client that hands out a number stores its call number, so
    // holding the call numbers still holds every number handed out. The maxima are locked against the
    // rows another workstation's change holds locked too (TableLock::Rewrite): the run deletes them.
    WriteRefusal refused;
    QMap<QString, QString> maxima;
    bool stopped = false;
    short status = requireRunCodes(run, refused);
    if (status == 0 && !refused)
        status = LockTableForCheck(QStringLiteral("call_no_lst"));
    if (status == 0 && !refused)
        status = LockTableForCheck(QStringLiteral("max_class_serial"), TableLock::Rewrite);
    if (status == 0 && !refused) {
        status = ReadBookNumberMaxima(run, &maxima) ? 0 : -1;
        if (status == 0) {
            *skipped = TakeUnstorableClasses(maxima);
            status = replaceMaxima(run, maxima, goOn, &stopped);
        }
    }
    if (status == 0 && !refused && !stopped)
        status = LIB_DB_CommitTrans();
    if (status < 0 || refused || stopped) {
        const ErrorRecord failure = CurrentErrorRecord();
        LIB_DB_Rollback();
        RestoreErrorRecord(failure);
    }
    if (status < 0)
        return BookNumberRebuild::Failed;
    if (refused) {
        *refusal = refused;
        return BookNumberRebuild::Refused;
    }
    return stopped ? BookNumberRebuild::Stopped : BookNumberRebuild::Done;
}
