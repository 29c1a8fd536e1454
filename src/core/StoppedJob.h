#pragma once

#include <QString>

// What a job that stopped before its end tells its user, in its end box and in the day's log: that it
// stopped (never "完成", which is for a job that ran to its end), why, where, and how many of its input
// it did, found nothing to do for, failed, never tried, and tried without knowing whether it was done. They
// add up to the input.

struct JobTally
{
    int done = 0; // done as asked: stored, written, rebuilt
    int nothingToDo = 0; // looked at, with nothing to do for them
    int failed = 0; // tried and failed, each in the log; never the records not reached
    int untried = 0; // never reached
    // tried, their commits sent and the answers lost (the connection cut): done or not, as the run's mark
    // in the database tells the next run
    int unknown = 0;
    // done, their commits come back, and a wait for the disk failed after: kept or not, as the run's
    // mark tells the next run
    int unsure = 0;
    int total() const { return done + nothingToDo + failed + untried + unknown + unsure; }
};

// What a job's work on one row answers when the row had left the job's selection by its turn (deleted,
// or done by another workstation meanwhile): neither done nor failed (0 done, 1 nothing to do, -1 failed).
constexpr short kRowLeftSelection = 2;

// How a job names what it did and what it works on.
struct JobWords
{
    QString verb = QStringLiteral("处理"); // 导入, 导出, 写入 ...
    QString unit = QStringLiteral("条"); // 条, 个
    QString noun = QStringLiteral("记录"); // 记录, 类号, 馆藏地
    QString closing = QStringLiteral("详细信息已写入日志。"); // the last sentence
};

// "<job>已停止（<why>），停在<where>。共10条记录：已处理2条，出错1条，7条没有处理。详细信息已写入日志。"
// why and where are left out when empty.
QString StoppedJobText(
    const QString& job, const QString& why, const QString& where, const JobTally& tally, const JobWords& words = {});

// Writes the text to the day's log, on the disk with the lines before it, then shows it in an error box.
// When the log did not take them (logFault: a line the job wrote earlier; or this one), the box says so in
// place of the sentence that sends its user to the log.
void ReportStoppedJob(const QString& text, const QString& logFault = QString());

// A job's end text when today's log did not take all of its lines (logFault: the system's reason; "": the
// text as it is): the sentence that sends its user to the log gives way to one that says the log did not
// take them.
QString EndTextAfterLogFault(const QString& text, const QString& logFault);
// Shows a job's end box (ShowMessage's argument, coded or not) with its text so; the box's answer.
short ShowJobEnd(const QString& argument, const QString& logFault);
