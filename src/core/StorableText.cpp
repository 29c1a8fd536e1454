/*
 * Brings typed text into the form a save would store and looks there for the first thing the
 * database or a GBK file could not hold. BoxTextStorable adds the box's own length limit and hands
 * on to TextStorable, which shows what UnstorableTextReason found. UnstorableTextReason itself
 * only builds the sentence, so it can be used without a message box.
 */
#include "core/StorableText.h"

#include "core/Messages.h"
#include "core/TextHelpers.h"
#include "platform/text/Gbk.h"

#include <QLineEdit>

namespace {

// A QLineEdit without a length limit reports this one.
constexpr int kLineEditNoLimit = 32767;

// Codes below 0x20 and DEL (0x7F) are refused; with lineBreaks set, tab, CR and LF pass.
bool isRefusedControl(char16_t ch, bool lineBreaks)
{
    if (lineBreaks && (ch == u'\t' || ch == u'\r' || ch == u'\n'))
        return false;
    return ch < 0x20 || ch == 0x7F;
}

} // namespace

QString StoredFormOf(const QString& text, StoredForm form)
{
    switch (form) {
    case StoredForm::AsTyped:
        break;
    case StoredForm::Trimmed:
        return TrimBlanks(text);
    case StoredForm::TrimmedUpper:
        return TrimBlanks(text).toUpper();
    case StoredForm::Lower:
        return text.toLower();
    }
    return text;
}

QString UnstorableTextReason(const QString& place, const QString& typed, StorableTextRule rule)
{
    const QString text = StoredFormOf(typed, rule.form);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        // A NUL ends the text wherever it is handed on as a C string: what follows it would be lost.
        if (ch == 0)
            return QStringLiteral("%1含有NUL字符（U+0000），NUL字符%2。").arg(place, rule.refused);
        if (isRefusedControl(ch, rule.lineBreaks))
            return QStringLiteral("%1含有控制字符%2，%3。").arg(place, gbk::describeChar(text, i), rule.refused);
    }
    // Searched before the lengths, so that the bytes below are counted only for text GBK can
    // encode.
    if (const qsizetype at = gbk::firstMissing(text); at >= 0) {
        return QStringLiteral("%1含有GBK中没有的字符%2，%3。").arg(place, gbk::describeChar(text, at), rule.refused);
    }
    if (rule.maxChars > 0 && text.size() > rule.maxChars)
        return QStringLiteral("%1超过%2个字符，%3。").arg(place, QString::number(rule.maxChars), rule.refused);
    // With maxBytes 6, “图书a” passes at 5 bytes and “图书馆a” is refused at 7.
    if (rule.maxBytes > 0 && gbk::byteLength(text) > rule.maxBytes)
        return QStringLiteral("%1超过%2个字节（一个汉字占两个字节），%3。")
            .arg(place, QString::number(rule.maxBytes), rule.refused);
    return QString();
}

bool TextStorable(const QString& label, const QString& text, StorableTextRule rule)
{
    const QString reason = UnstorableTextReason(QStringLiteral("“%1”").arg(label), text, rule);
    if (reason.isEmpty())
        return true;
    ShowMessage(QStringLiteral("E") + reason);
    return false;
}

bool BoxTextStorable(QLineEdit* box, const QString& label, StorableTextRule rule)
{
    // A box with a limit overrides the caller's maxChars. The length is still worth checking after
    // typing, since upper-casing can lengthen the text: “ß” becomes “SS”.
    if (box->maxLength() < kLineEditNoLimit)
        rule.maxChars = box->maxLength();
    if (TextStorable(label, box->text(), rule))
        return true;
    box->setFocus();
    return false;
}
