/*
 * Brings a child process up as a second workstation, and lets a job's message boxes be answered
 * without a script. The start steps run in a fixed order, each giving 0 for success; the first
 * failure stops the rest and its text goes to standard error.
 */
#include "support/ChildWorkstation.h"

#include "core/CodeTables.h"
#include "core/ErrorRecord.h"
#include "core/LibDb.h"
#include "core/Messages.h"
#include "core/OperatorSession.h"
#include "core/SysEnvironment.h"

#include <cstdio>

bool StartChildProgram()
{
    if (GetSysEnvironment() != 0 || LIB_DB_Connect() != 0 || InitBaseData() != 0 || LoadCodeTables() != 0) {
        std::fprintf(stderr, "%s\n", gErrDesc.toLocal8Bit().constData());
        return false;
    }
    return true;
}

bool ConnectChildWorkstation(const QStringList& arguments, const std::function<short()>& loadMore)
{
    // Set before the start, which works on the folder this variable names.
    qputenv("OSTREL_HOME", arguments.value(0).toUtf8());
    if (!StartChildProgram())
        return false;
    if (loadMore && loadMore() != 0) {
        std::fprintf(stderr, "%s\n", gErrDesc.toLocal8Bit().constData());
        return false;
    }
    gPaths[int(PathIndex::Tmp)] = arguments.value(1);
    gOperator = QStringLiteral("ADM");
    return true;
}

void AnswerEveryQuestion(ScriptedMessages& messages, short answer)
{
    messages.answerUnscriptedWith(
        [answer](const MessagePrompt& box) { return box.offers(answer) ? answer : PromptAnswer::Ok; });
}
