#pragma once

#include <QString>
#include <QStringView>

class DataGrid;
class QLineEdit;

// Text an operator typed, on its way to the database or to one of the library's GBK files. Both hold
// GBK text: a character GBK lacks (emoji, Hangul, "ö", a lone half of a surrogate pair) would come
// back as "?", and a control character (NUL above all) cuts the text short or breaks the statement
// that carries it. Such text is refused with a message that names the character, never stored
// mangled; so is text longer than its column.

struct StorableTextRule
{
    int maxChars = 0; // 0: no limit
    bool lineBreaks = false; // a box of several lines keeps tab, CR and LF
    QString refused = QStringLiteral("不能保存"); // what the message says cannot be done
};

// Why the text cannot be stored, empty when it can; place names it in the message (“校区名称”).
QString UnstorableTextReason(const QString& place, QStringView text, StorableTextRule rule = {});

// Shows the reason for the text under “label” in an error box and answers false when the text cannot be stored.
bool TextStorable(const QString& label, QStringView text, StorableTextRule rule = {});
// The same for a box: its own length limit is its column's, and the focus goes to it on a refusal.
bool BoxTextStorable(QLineEdit* box, const QString& label, StorableTextRule rule = {});
// The same for every text cell of a grid, row by row, under "第n行“caption”": a column's length
// limit is its column's, and the first refused cell becomes the active cell.
bool GridTextStorable(DataGrid& grid);
