#pragma once

#include <QString>
#include <QStringView>

class QLineEdit;

// Text an operator typed, on its way to the database or to one of the library's GBK files. Both hold
// GBK text: a character GBK lacks (emoji, Hangul, "ö", a lone half of a surrogate pair) would come
// back as "?", and a control character (NUL above all) cuts the text short or breaks the statement
// that carries it. Such text is refused with a message that names the character, never stored
// mangled; so is text longer than its column.
//
// The checks run on the text as the save will store it: a save that trims or changes the case of
// what was typed is checked on the changed text, since changing the case can leave GBK ("é" has an
// upper case "É" that GBK lacks) and trimming changes the length.

// What a save does to typed text before it stores it.
enum class StoredForm
{
    AsTyped,
    Trimmed, // leading and trailing blanks dropped
    TrimmedUpper, // and upper-cased
    Lower, // lower-cased, blanks kept
};
// The text as the save stores it.
QString StoredFormOf(const QString& text, StoredForm form);

struct StorableTextRule
{
    int maxChars = 0; // 0: no limit
    bool lineBreaks = false; // a box of several lines keeps tab, CR and LF
    QString refused = QStringLiteral("不能保存"); // what the message says cannot be done
    StoredForm form = StoredForm::AsTyped;
    int maxBytes = 0; // a column counted in GBK bytes (a double-byte character takes 2); 0: none
};

// Why the text cannot be stored, empty when it can; place names it in the message (“校区名称”).
// The text is checked in the rule's stored form.
QString UnstorableTextReason(const QString& place, const QString& text, StorableTextRule rule = {});

// Shows the reason for the text under “label” in an error box and answers false when the text cannot be stored.
bool TextStorable(const QString& label, const QString& text, StorableTextRule rule = {});
// The same for a box: its own length limit is its column's, and the focus goes to it on a refusal.
bool BoxTextStorable(QLineEdit* box, const QString& label, StorableTextRule rule = {});
