/*
 * Turns a coded argument such as "ECM504" plus an insertion into a complete box, using message
 * texts cached from the database. InitBaseData has to fill the caches before stored texts can be
 * found; until a code is found, the argument itself supplies the text. CodedPrompt takes the box's
 * look from the first letter and its words from the cache, and ShowMessage shows the result
 * through ShowPrompt and reduces the answer to OK or Cancel.
 */
#include "core/Messages.h"

#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "core/LogFile.h"
#include "core/SysParams.h"

#include <exception>

ResultShape gMessages;
ResultShape gSysParas;

namespace {

constexpr int kCodeLength = 6;

// One row of the kind table. The flags are stored ready-made, not computed, so changing a row's
// icon, buttons or default means changing its flags as well.
struct KindStyle
{
    QChar letter;
    bool beep;
    PromptIcon icon;
    PromptButtons buttons;
    short defaultAnswer;
    int flags;
};

// The boxes of the kind letters; any other first character shows an error box without a beep.
const KindStyle kKinds[] = {
    { u'E', true, PromptIcon::Error, PromptButtons::Ok, PromptAnswer::Ok, 0x1010 },
    { u'I', false, PromptIcon::Information, PromptButtons::Ok, PromptAnswer::Ok, 0x1040 },
    { u'W', true, PromptIcon::Warning, PromptButtons::OkCancel, PromptAnswer::Cancel, 0x1131 },
    { u'Q', true, PromptIcon::Question, PromptButtons::OkCancel, PromptAnswer::Cancel, 0x1121 },
    { u'S', true, PromptIcon::Question, PromptButtons::OkCancel, PromptAnswer::Ok, 0x1021 },
};
// Its null letter is what an empty argument also yields, which is why CodedPrompt tests for null
// separately.
const KindStyle kNoKind = { QChar(), false, PromptIcon::Error, PromptButtons::Ok, PromptAnswer::Ok, 0x1010 };

const KindStyle& styleOf(QChar letter)
{
    // The comparison is case-sensitive: "e" is no kind letter.
    for (const KindStyle& k : kKinds) {
        if (k.letter == letter)
            return k;
    }
    return kNoKind;
}

// The cache row of the argument's code, or -1.
int messageRow(const QString& argument)
{
    return gMessages.findRow(0, argument.left(kCodeLength));
}

QString replaceFirst(QString text, const QString& placeholder, const QString& by)
{
    const qsizetype at = text.indexOf(placeholder, 0, Qt::CaseInsensitive);
    if (at >= 0)
        text.replace(at, placeholder.size(), by);
    return text;
}

// The stored text of a cache row with the argument's insertion made.
QString storedText(int row, const QString& argument)
{
    const QString stored = gMessages.text(1, row);
    const QString insertion = argument.mid(kCodeLength);
    const bool hasPlace = stored.contains(QLatin1String("%S"), Qt::CaseInsensitive);
    // Only the first "%S" and the first "\N" are replaced, in either case. With "No %S\NRetry"
    // stored, "ECM504ab" gives "No ab", a "\r", then "Retry".
    const QString text = replaceFirst(
        replaceFirst(stored, QStringLiteral("%S"), insertion), QStringLiteral("\\N"), QStringLiteral("\r"));
    // A text without a place for the insertion (a cause given to ECM012) gets it on a line of its own.
    return hasPlace || insertion.isEmpty() ? text : text + u'\r' + insertion;
}

} // namespace

short InitBaseData()
{
    // The first failed select ends the load, so the parameter cache is not loaded when the
    // messages fail. Only an exception takes the path with the beep and the log line.
    try {
        if (SelectOrReport(QStringLiteral("SELECT msg_id, msg_content FROM msg_mst ORDER BY msg_id DESC"), gMessages)
            < 0)
            return -1;
        if (SelectOrReport(
                QStringLiteral("SELECT sys_para_code,sys_para_value FROM sys_comm_para ORDER BY sys_para_code"),
                gSysParas)
            < 0)
            return -1;
        return 0;
    } catch (const std::exception&) {
        SystemBeep();
        LIB_WriteLogFile(QStringLiteral("系统初始化"),
            QStringLiteral("初始化基本数据:[消息库/系统基本代码]时出错，请检查消息库(msg_mst)和基本代码库("
                           "sys_comm_para)。"));
        return -1;
    }
}

QString GetMessageText(const QString& argument)
{
    // Unlike CodedPrompt, this looks up the code whatever its first letter is.
    const int row = messageRow(argument);
    return row < 0 ? argument : storedText(row, argument);
}

MessagePrompt CodedPrompt(const QString& argument)
{
    MessagePrompt m;
    m.argument = argument;
    m.kind = argument.isEmpty() ? QChar() : argument[0];
    const KindStyle& style = styleOf(m.kind);
    // Without the null test an empty argument would match kNoKind's own letter and be treated as a
    // kind.
    const bool kindLetter = style.letter == m.kind && !m.kind.isNull();
    const int row = kindLetter ? messageRow(argument) : -1;
    const bool stored = row >= 0;
    if (stored)
        m.code = argument.left(kCodeLength);
    // "X12" is shown whole, while an unstored "E12" is shown as "12".
    if (!kindLetter)
        m.text = argument;
    else
        m.text = stored ? storedText(row, argument) : argument.mid(1);
    m.title = GetSysPara(1).toString();
    m.icon = style.icon;
    m.buttons = style.buttons;
    m.defaultAnswer = style.defaultAnswer;
    m.escapeAnswer = style.buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::Cancel;
    m.beep = style.beep;
    m.flags = style.flags;
    return m;
}

short ShowMessage(const QString& argument)
{
    const short answer = ShowPrompt(CodedPrompt(argument));
    // Anything but OK counts as Cancel, even a Yes (6) from an installed prompter.
    return answer == PromptAnswer::Ok ? PromptAnswer::Ok : PromptAnswer::Cancel;
}
