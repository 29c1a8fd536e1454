/*
 * Each recorded step's log is parsed once, then compared with the record numbers queried from
 * every cut database of that step. Both sides become sorted lists of ten-digit strings, so plain
 * list equality also catches a duplicate. Unfinished steps go through a second comparison after
 * settling.
 */
#include "ImportLogCuts.h"

#include "marctools/ImportResume.h"
#include "support/CutDatabases.h"

#include <QMultiHash>

#include <gtest/gtest.h>

namespace {

// The record numbers the log names as stored, ten digits each, sorted.
QStringList storedNames(const EarlierImport& logged)
{
    QStringList named;
    for (const EarlierImport::Stored& s : logged.stored)
        named << s.recno;
    named.sort();
    return named;
}

} // namespace

void CheckImportLogAtEveryCut(const QList<LogStepCuts::Step>& steps)
{
    bool sawFinished = false;
    for (const LogStepCuts::Step& step : steps) {
        const EarlierImport logged = ParseImportLog(step.log);
        const QStringList named = storedNames(logged);
        // Filled before any settling, so a record the settle drops still counts against its file:
        // with 1 and 2 named and only 1 held, calling the file read fails at 2.
        QMultiHash<QString, QString> namedOf; // file → the records the log names of it
        for (const EarlierImport::Stored& s : logged.stored)
            namedOf.insert(s.path, s.recno);
        sawFinished = sawFinished || step.finished;
        for (const LogStepCuts::CutDatabase& cut : step.cuts) {
            SCOPED_TRACE(cut.name.toStdString());
            QStringList held;
            // Padding makes a stored 7 match the log's 0000000007.
            for (const QString& n : SelectAfterCut(cut.file, "SELECT marc_rec_no FROM marc"))
                held << n.rightJustified(10, u'0');
            held.sort();
            for (const QString& n : held)
                EXPECT_TRUE(named.contains(n)) << "the database holds " << n.toStdString() << ", the log names it not";
            // Other cuts of a finished step get only the containment check above.
            if (step.finished && cut.keptNone) {
                EXPECT_EQ(held, named) << "a log that says finished names what the database holds";
            }
            if (step.finished)
                continue;
            // A copy, because each cut settles the same parsed log by its own mark.
            EarlierImport settled = logged;
            // With no mark row, value(0) yields an empty string.
            SettleByRunMark(settled, 0, SelectAfterCut(cut.file, "SELECT last_key FROM job_run_mark").value(0));
            EXPECT_EQ(held, storedNames(settled)) << "settled by the run's mark, the log names what the database holds";
            for (const EarlierImport::Read& r : settled.read)
                for (const QString& n : namedOf.values(r.path))
                    EXPECT_TRUE(held.contains(n)) << "the settled log calls " << r.path.toStdString()
                                                  << " read whole, the database lost " << n.toStdString();
        }
    }
    EXPECT_TRUE(sawFinished);
}
