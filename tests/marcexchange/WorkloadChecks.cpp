/*
 * Checks what a workload left behind by comparing the stored records, the holdings and the
 * register with the logs, notes and exports in the TMP folders, and returns each mismatch as a
 * line of text. The link between them is the token found in a text by one pattern. faults() first
 * fills two maps, tokens deleted by number and stored numbers by token, and the later checks read
 * these, so the order of its calls matters. The checks don't stop at a mismatch: they append it to
 * one shared list and go on.
 */
#include "WorkloadChecks.h"

#include "core/JobRunMarks.h"
#include "core/LibDb.h"
#include "marc/MarcFamily.h"
#include "marc/RecordLoading.h"
#include "marctools/ImportResume.h"
#include "marctools/MarcDataImport.h"
#include "platform/files/JobLogs.h"
#include "platform/text/Gbk.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace workload_checks {

// The pattern isn't anchored, so it finds "WA00012-" inside the call number "KWA00012-" and the
// copy "PWA00012-" too. A match keeps the case it had in the text.
const QRegularExpression& tokenPattern()
{
    // Any case: the copies of the file "wb" are converted to upper case by a repair job.
    static const QRegularExpression token(
        QStringLiteral("(WA|wb|TA|TB|CT)\\d{5}-"), QRegularExpression::CaseInsensitiveOption);
    return token;
}

// Gives a row as its cells joined by '|', a NULL cell as an empty string. A failed select comes
// back as one row holding the error text, not as an empty list: checkRecords and checkHoldings
// then report it as a row without a token instead of passing an unread table.
QStringList rowsOf(const QString& sql)
{
    db::RowSet rs;
    if (!gOraDatabase->connection().query(sql, rs))
        return { QStringLiteral("<select failed: %1>").arg(gOraDatabase->LastServerErrText()) };
    QStringList out;
    for (const auto& row : rs.rows) {
        QStringList cells;
        for (const QVariant& v : row)
            cells << v.toString();
        out << cells.join(u'|');
    }
    return out;
}

// A file that can't be opened reads as empty, so a folder where no job wrote a given note adds
// nothing to the check.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList linesOf(const QString& path)
{
    return QString::fromUtf8(bytesOf(path)).split(u'\n', Qt::SkipEmptyParts);
}

// The distinct tokens a text holds, in order.
QStringList tokensIn(const QString& text)
{
    // A title, call number and copy with the same token count as one: "wb00003-" and "PWB00003-"
    // give a single entry, in the spelling met first. A size other than 1 therefore means no token
    // or really different ones.
    QStringList found;
    for (auto m = tokenPattern().globalMatch(text); m.hasNext();) {
        const QString t = m.next().captured(0);
        if (!found.contains(t, Qt::CaseInsensitive))
            found << t;
    }
    return found;
}

// The pattern needs one capture group, and its first match counts. A phrase that is absent gives
// 0, the same as a phrase that says 0, which lets callers add up or test counts that a box may
// leave out.
int figure(const QString& text, const QString& pattern)
{
    const QRegularExpressionMatch m = QRegularExpression(pattern).match(text);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

} // namespace workload_checks

bool WorkloadNotes::IsNote(const QString& name)
{
    return name == kEnds || name == kDeleted || name.startsWith(kExportPrefix)
        || name.startsWith(QLatin1String("fieldtool-"));
}

// Append mode creates the file at its first line and keeps what earlier jobs wrote. The line must
// hold no newline of its own, since linesOf splits the file at them.
void WorkloadNotes::AppendLine(const QString& folder, const QString& name, const QString& line)
{
    QFile f(QDir(folder).filePath(name));
    if (f.open(QIODevice::Append))
        f.write(line.toUtf8() + '\n');
}

WorkloadChecker::WorkloadChecker(QList<WorkloadFile> files, QStringList tmpFolders)
    : m_files(std::move(files))
    , m_tmpFolders(std::move(tmpFolders))
{
}

// The maps are cleared first, so a checker can be asked again while the workload goes on. Although
// const, the call rewrites them, so two calls on one checker must not overlap.
QStringList WorkloadChecker::faults(bool complete) const
{
    m_numbersByToken.clear();
    m_deletedByNumber.clear();
    // "41\tWA00012-" adds WA00012- under 41. Repeats are kept, within a folder and across folders,
    // because checkNumbersTaken compares how often a token was deleted from a number with all
    // deletions there.
    for (const QString& folder : m_tmpFolders)
        for (const QString& line : workload_checks::linesOf(QDir(folder).filePath(WorkloadNotes::kDeleted)))
            m_deletedByNumber[line.section(u'\t', 0, 0)] << line.section(u'\t', 1, 1);
    QStringList out;
    // Must come before the first select: a transaction that commits between two checks would make
    // them see different databases. checkRecords follows at once, as the checks of numbers,
    // holdings, logs and the field tool need its map.
    awaitKilledRuns();
    checkRecords(complete, out);
    checkNumbersTaken(out);
    checkHoldings(out);
    checkRegister(out);
    checkEnds(out);
    checkLogs(out);
    checkExports(out);
    checkFieldTool(out);
    return out;
}

void WorkloadChecker::checkRecords(bool complete, QStringList& out) const
{
    for (const QString& recno :
        workload_checks::rowsOf(QStringLiteral("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no"))) {
        const QStringList tokens = workload_checks::tokensIn(ReadStoredMarcText(0, recno).value_or(QString()));
        // No token means a text that is unreadable or foreign, two mean records merged. Such a
        // record stays out of the map, so a complete check also reports its tokens as missing if
        // no other record holds them.
        if (tokens.size() != 1) {
            out << QStringLiteral("record %1 holds the tokens [%2]").arg(recno, tokens.join(u' '));
            continue;
        }
        m_numbersByToken[tokens[0]] << recno;
    }
    for (auto it = m_numbersByToken.cbegin(); it != m_numbersByToken.cend(); ++it)
        if (it.value().size() > 1)
            out << QStringLiteral("%1 stored %2 times: %3")
                       .arg(it.key())
                       .arg(it.value().size())
                       .arg(it.value().join(u' '));
    // Before the files have run to their end a missing record may simply not have been imported
    // yet.
    if (!complete)
        return;
    // The number doesn't matter here: one deletion anywhere excuses the absence of a token of the
    // three-family import.
    QSet<QString> deleted;
    for (const QStringList& tokens : std::as_const(m_deletedByNumber))
        for (const QString& token : tokens)
            deleted.insert(token);
    for (const WorkloadFile& file : m_files)
        for (const QString& token : file.tokens)
            // The wizard's last runs store again what a cataloguer deleted; the three-family import's do not.
            if (!m_numbersByToken.contains(token) && (file.wizard || !deleted.contains(token)))
                out << QStringLiteral("%1 of %2 is missing").arg(token, QDir(file.path).dirName());
}

void WorkloadChecker::checkNumbersTaken(QStringList& out) const
{
    // A wizard's record deleted from a number is stored there again while that number holds no record:
    // under its file's number, or under the number it was deleted from; any other is a number taken for
    // nothing.
    QHash<QString, QStringList> deletedFrom; // token → the numbers it was deleted from
    // Turns the map round, from number → tokens to token → numbers.
    for (auto it = m_deletedByNumber.cbegin(); it != m_deletedByNumber.cend(); ++it)
        for (const QString& token : it.value())
            deletedFrom[token] << it.key();
    // The numbers in use now; a number deleted from and not in this set stands free.
    QSet<QString> held;
    for (const QStringList& numbers : std::as_const(m_numbersByToken))
        for (const QString& recno : numbers)
            held.insert(recno);
    for (const WorkloadFile& file : m_files) {
        if (!file.wizard)
            continue;
        for (int i = 0; i < file.tokens.size(); ++i) {
            // Empty for a token nobody deleted, and then the loops below report nothing, whatever
            // number the record has.
            const QStringList freed = deletedFrom.value(file.tokens[i]);
            // Example: WA00012-, deleted from 40, now stands under 57, and its file gave it
            // neither. If 40 is free and its deletions are [WA00012-], the counts are 1 and 1 and
            // this is a fault. If CT00003- was deleted from 40 as well, they are 1 and 2 and
            // nothing is said, as 40 may have been occupied when 57 was taken.
            for (const QString& now : m_numbersByToken.value(file.tokens[i])) {
                if (now == file.numbers.value(i) || freed.contains(now))
                    continue;
                // A number that held another record since (deleted too) may have held it when this one came.
                for (const QString& recno : freed)
                    if (!held.contains(recno)
                        && m_deletedByNumber.value(recno).count(file.tokens[i])
                            == m_deletedByNumber.value(recno).size())
                        out << QStringLiteral("%1, deleted from %2, is stored again under %3 while %2 stands free")
                                   .arg(file.tokens[i], recno, now);
            }
        }
    }
}

void WorkloadChecker::checkHoldings(QStringList& out) const
{
    const struct
    {
        const char* what;
        const char* sql;
    } holdings[] = {
        { "call number", "SELECT call_no, marc_rec_no FROM call_no_lst" },
        { "copy", "SELECT prop_no, marc_rec_no FROM indi_acct" },
    };
    for (const auto& h : holdings) {
        // Made anew for each table, so a call number is never compared with a copy.
        QHash<QString, QString> seen; // upper-cased key → its row
        for (const QString& row : workload_checks::rowsOf(QString::fromLatin1(h.sql))) {
            const QString key = row.section(u'|', 0, 0);
            const QString recno = row.section(u'|', 1, 1);
            // Compared in upper case, so that "Pwb00003-" and "PWB00003-" count as the same copy.
            if (seen.contains(key.toUpper()))
                out << QStringLiteral("%1 %2 held twice: %3 and %4")
                           .arg(QLatin1String(h.what), key, seen.value(key.toUpper()), row);
            seen.insert(key.toUpper(), row);
            // A key without a token gives an empty one, which matches no record, so the row is
            // reported below.
            const QString token = workload_checks::tokensIn(key).value(0);
            const QStringList owners = m_numbersByToken.value(token);
            bool onItsRecord = false;
            // Walks the whole map because a lookup by key is case-sensitive: the copy "PWB00003-"
            // must still find its record under "wb00003-". If a token is stored under two numbers,
            // either is accepted here; checkRecords reports the double.
            for (auto it = m_numbersByToken.cbegin(); it != m_numbersByToken.cend(); ++it)
                if (it.key().compare(token, Qt::CaseInsensitive) == 0 && it.value().contains(recno))
                    onItsRecord = true;
            if (!onItsRecord)
                out << QStringLiteral("%1 %2 stands on record %3, not on its own record")
                           .arg(QLatin1String(h.what), key, recno);
        }
    }
}

void WorkloadChecker::checkRegister(QStringList& out) const
{
    const MarcFamily& family = GetMarcFamily(0);
    const qint64 counter = workload_checks::rowsOf(QStringLiteral("SELECT marc_number FROM %1").arg(family.numberTable))
                               .value(0)
                               .toLongLong();
    // On an empty table max() is NULL, read as 0, so any register value from 0 up passes.
    const qint64 highest
        = workload_checks::rowsOf(QStringLiteral("SELECT max(marc_rec_no) FROM marc")).value(0).toLongLong();
    // Equal is right, and ahead is allowed, since a number can be taken without a record staying
    // under it. With 57 as the highest record, 57 and 60 pass and 56 is reported.
    if (counter < highest)
        out << QStringLiteral("the register stands at %1, behind the stored record %2").arg(counter).arg(highest);
}

void WorkloadChecker::checkEnds(QStringList& out) const
{
    for (const QString& folder : m_tmpFolders)
        for (const QString& line : workload_checks::linesOf(QDir(folder).filePath(WorkloadNotes::kEnds))) {
            const QString job = line.section(u'\t', 0, 0);
            const int records = line.section(u'\t', 1, 1).toInt();
            const bool fresh = line.section(u'\t', 2, 2) == QLatin1String("1");
            // Takes everything from the fourth field on, so a tab inside the boxes' text doesn't
            // cut it short.
            const QString boxes = line.section(u'\t', 3);
            const QString where = QStringLiteral("%1 in %2: %3").arg(job, QDir(folder).dirName(), boxes);
            if (boxes.contains(QStringLiteral("已停止")))
                out << QStringLiteral("a run that ended by itself says it stopped: ") + where;
            if (boxes.contains(QStringLiteral("不明")))
                out << QStringLiteral("an unknown commit where no connection broke: ") + where;
            // The words alone are no fault: an end box may say "出错0条", so the figure has to be
            // above 0.
            for (const char* pattern : { "出错(\\d+)条", "拒收馆藏(\\d+)项", "没有处理(\\d+)条", "(\\d+)条没有处理" })
                if (workload_checks::figure(boxes, QString::fromLatin1(pattern)) > 0)
                    out << QStringLiteral("an error, a refusal or work left: ") + where;
            if (job == QLatin1String("wizard") && fresh) {
                // The four outcomes together must cover the file: 15 new and 5 already held make
                // 20 for a file of 20, and a phrase not in the box adds 0. A run that went on
                // after an earlier one is left out by the fresh flag.
                const int told = workload_checks::figure(boxes, QStringLiteral("新记录(\\d+)条"))
                    + workload_checks::figure(boxes, QStringLiteral("已有记录(\\d+)条"))
                    + workload_checks::figure(boxes, QStringLiteral("同时存入的记录(\\d+)条"))
                    + workload_checks::figure(boxes, QStringLiteral("出错(\\d+)条"));
                if (told != records)
                    out << QStringLiteral("the wizard's end counts %1 records of a file of %2: ").arg(told).arg(records)
                            + where;
            }
        }
}

QString WorkloadChecker::tokenOfPlace(const QString& path, int piece) const
{
    // Compares file names without their folders, so the workload's files need distinct names.
    // Pieces count from 1: piece 3 is tokens[2]. A piece out of range gives an empty token, as an
    // unknown file does, and checkLogs then reports the log's line.
    for (const WorkloadFile& file : m_files)
        if (QFileInfo(file.path).fileName() == QFileInfo(path).fileName())
            return file.tokens.value(piece - 1);
    return QString();
}

// The logs of the wizard's runs and of the three-family import's.
static QStringList importLogNames()
{
    return QStringList { QStringLiteral("Import*.txt") } + MarcImportLog::LogNames();
}

void WorkloadChecker::awaitKilledRuns() const
{
    // LastRunMark is called for its wait alone; its answer is dropped here.
    for (const QString& folder : m_tmpFolders)
        for (const QFileInfo& info : QDir(folder).entryInfoList(importLogNames(), QDir::Files))
            if (JobLog::LeftUnfinished(info.filePath()))
                LastRunMark(JobLog::RunOf(info.filePath()));
}

void WorkloadChecker::checkLogs(QStringList& out) const
{
    for (const QString& folder : m_tmpFolders)
        for (const QFileInfo& info : QDir(folder).entryInfoList(importLogNames(), QDir::Files)) {
            // A killed run's last record was logged before its commit: settled by what the run's mark says.
            const bool unfinished = JobLog::LeftUnfinished(info.filePath());
            // A log that ended is taken at its word and just parsed. An unfinished one goes
            // through the import's own reading of an earlier run and is then settled, so the check
            // judges it as a resumed import would.
            EarlierImport earlier = unfinished ? ReadEarlierImport(info.filePath())
                                               : ParseImportLog(workload_checks::bytesOf(info.filePath()));
            if (unfinished)
                SettleLastStored(earlier, 0);
            for (const EarlierImport::Stored& s : earlier.stored) {
                if (s.recno.isEmpty())
                    continue;
                const QString token = tokenOfPlace(s.path, s.place.piece);
                const bool holds = m_numbersByToken.value(token).contains(s.recno);
                // A record deleted since is no fault of the log, provided it was deleted from the
                // very number the log names.
                if (!holds && !m_deletedByNumber.value(s.recno).contains(token))
                    out << QStringLiteral("%1/%2 says record %3 of %4 stored as %5; the database holds [%6] there")
                               .arg(QDir(folder).dirName(), info.fileName())
                               .arg(s.place.piece)
                               .arg(QFileInfo(s.path).fileName(), s.recno,
                                   workload_checks::tokensIn(ReadStoredMarcText(0, s.recno).value_or(QString()))
                                       .join(u' '));
            }
        }
}

void WorkloadChecker::checkExports(QStringList& out) const
{
    for (const QString& folder : m_tmpFolders)
        for (const QFileInfo& info :
            QDir(folder).entryInfoList({ WorkloadNotes::kExportPrefix + QStringLiteral("*.iso") }, QDir::Files)) {
            QHash<QString, int> times;
            // 0x1D ends an ISO 2709 record and can't be the second byte of a GBK character, so the
            // bytes can be split before decoding. tokensIn gives a token once per record, so a
            // count of 2 means two records of the export, not a title and its call number.
            for (const QByteArray& record : workload_checks::bytesOf(info.filePath()).split('\x1D'))
                for (const QString& token : workload_checks::tokensIn(gbk::decode(record)))
                    ++times[token];
            for (auto it = times.cbegin(); it != times.cend(); ++it)
                if (it.value() > 1)
                    out << QStringLiteral("%1 holds %2 %3 times").arg(info.fileName(), it.key()).arg(it.value());
        }
}

void WorkloadChecker::checkFieldTool(QStringList& out) const
{
    // The digits are matched to their end, so the note of run R1 isn't counted in that of R12.
    static const QRegularExpression note(QStringLiteral("%1R\\d+").arg(WorkloadNotes::kFieldToolNote));
    QHash<QString, QHash<QString, int>> notesByNumber; // each stored record's 300s of the field tool
    for (auto it = m_numbersByToken.cbegin(); it != m_numbersByToken.cend(); ++it)
        for (const QString& recno : it.value()) {
            // The entry is made even for a record without any note, so that the lookup by number
            // below tells "stored, but lacking the note" from "not stored".
            QHash<QString, int>& times = notesByNumber[recno];
            for (auto m = note.globalMatch(ReadStoredMarcText(0, recno).value_or(QString())); m.hasNext();)
                ++times[m.next().captured(0)];
            for (auto t = times.cbegin(); t != times.cend(); ++t)
                if (t.value() > 1)
                    out << QStringLiteral("record %1 holds the 300 \"%2\" %3 times").arg(recno, t.key()).arg(t.value());
        }
    for (const QString& folder : m_tmpFolders)
        for (const QString& line : workload_checks::linesOf(QDir(folder).filePath(WorkloadNotes::kEnds))) {
            // Runs that were killed wrote no line here, so nothing is demanded of them; their
            // notes are still checked for doubles above.
            if (!line.startsWith(QLatin1String("field tool ")))
                continue;
            // "field tool R3" gives "R3", which names both the list fieldtool-R3.txt and the note
            // "附注R3".
            const QString run = line.section(u'\t', 0, 0).mid(QStringLiteral("field tool ").size());
            for (const QString& recno :
                workload_checks::linesOf(QDir(folder).filePath(WorkloadNotes::FieldToolRecords(run)))) {
                if (!notesByNumber.contains(recno) || m_deletedByNumber.contains(recno))
                    continue; // deleted since (and perhaps stored again)
                if (!notesByNumber.value(recno).contains(WorkloadNotes::kFieldToolNote + run))
                    out << QStringLiteral("record %1, stored before the field tool's run %2 in %3 began, lacks its 300")
                               .arg(recno, run, QDir(folder).dirName());
            }
        }
}
