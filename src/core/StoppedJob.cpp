#include "core/StoppedJob.h"

#include "core/ErrorRecord.h"
#include "core/LogFile.h"
#include "core/Messages.h"

QString StoppedJobText(
    const QString& job, const QString& why, const QString& where, const JobTally& tally, const JobWords& words)
{
    QString text = job + QStringLiteral("已停止");
    // The cause's first sentence: what to do about it stands in the box that reported it.
    QString cause = why.section(u'。', 0, 0);
    if (!cause.isEmpty())
        text += QStringLiteral("（") + cause + QStringLiteral("）");
    if (!where.isEmpty())
        text += QStringLiteral("，停在") + where;
    const QString& u = words.unit;
    text += QStringLiteral("。共%1%2%3：已%4%5%2，")
                .arg(QString::number(tally.total()), u, words.noun, words.verb, QString::number(tally.done));
    if (tally.nothingToDo > 0)
        text += QStringLiteral("%1%2不需要%3，").arg(tally.nothingToDo).arg(u, words.verb);
    text += QStringLiteral("出错%1%2，").arg(QString::number(tally.failed), u);
    if (tally.unknown > 0)
        text += QStringLiteral("%1%2是否已%3不明（提交后没有收到数据库的回答，下次运行时按提交标记核对），")
                    .arg(QString::number(tally.unknown), u, words.verb);
    if (tally.unsure > 0)
        text += QStringLiteral("%1%2是否已%3不明（已提交，数据库没能写到磁盘上，下次运行时按提交标记核对），")
                    .arg(QString::number(tally.unsure), u, words.verb);
    text += QStringLiteral("%1%2没有%3。").arg(QString::number(tally.untried), u, words.verb);
    return text + words.closing;
}

void ReportStoppedJob(const QString& text, const QString& logFault)
{
    // Written before the box: the operator may close the program at it.
    const ErrorRecord before = CurrentErrorRecord();
    QString fault = logFault;
    if (LIB_WriteLogFile(QString(), text, kLogOutcome) < 0 && fault.isEmpty())
        fault = CurrentErrorRecord().description;
    RestoreErrorRecord(before); // a log the disk did not take leaves no failure behind for the next report
    ShowMessage(QStringLiteral("E") + EndTextAfterLogFault(text, fault));
}

QString EndTextAfterLogFault(const QString& text, const QString& logFault)
{
    if (logFault.isEmpty())
        return text;
    QString shown = text;
    const QString closing = JobWords().closing;
    if (shown.endsWith(closing)) {
        shown.chop(closing.size());
        while (shown.endsWith(u'\n') || shown.endsWith(u'\r'))
            shown.chop(1);
    }
    return shown + LogNotWrittenWords(logFault);
}

short ShowJobEnd(const QString& argument, const QString& logFault)
{
    if (logFault.isEmpty())
        return ShowMessage(argument);
    // The box keeps its kind, an information becoming a warning: what the log lost is no news to pass over.
    const MessagePrompt coded = CodedPrompt(argument);
    const QChar first = argument.isEmpty() ? QChar() : argument[0];
    QChar kind = QStringLiteral("EIWQS").contains(first) && coded.text != argument ? first : QChar(u'E');
    if (kind == u'I')
        kind = u'W';
    return ShowMessage(kind + EndTextAfterLogFault(coded.text, logFault));
}
