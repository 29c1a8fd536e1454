/*
 * Joins the message code and the trimmed, quoted row name into one prompt.
 */
#include "core/DeleteQuestion.h"

#include "core/Messages.h"

bool AskToDelete(const QString& rowName)
{
    const QString name = rowName.trimmed();
    return ShowMessage(QStringLiteral("QCM003") + (name.isEmpty() ? QString() : QStringLiteral("“%1”").arg(name)))
        == PromptAnswer::Ok;
}
