/*
 * Decides what a typed character does in the operator-id box, and separately checks the box's
 * whole text by its GBK length.
 */
#include "shell/IdBoxKeys.h"

#include "platform/text/Gbk.h"

namespace {

constexpr int kMaxIdLength = 4;

} // namespace

IdBoxKey IdBoxKeyAction(QChar typed, const QString& boxText, bool hasSelection)
{
    if (typed == QChar(8) || typed == u'.')
        return IdBoxKey::Pass;
    if (typed == QChar(13) && !boxText.isEmpty())
        return IdBoxKey::ToPassword;
    if (!hasSelection && boxText.trimmed().size() >= kMaxIdLength)
        return IdBoxKey::Swallow;
    return IdBoxKey::Pass;
}

QValidator::State IdBoxValidator::validate(QString& input, int& /*pos*/) const
{
    // remove() changes the string it is called on, so it works on a copy and input stays as typed.
    return gbk::byteLength(QString(input).remove(u'.').trimmed()) <= kMaxIdLength ? Acceptable : Invalid;
}
