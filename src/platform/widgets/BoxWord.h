#pragma once

#include <QString>

class QWidget;

// A word to the operator about what a box did with their input (a paste it refused, a date it cannot
// take): a tip shown under the box, where the eyes are, that needs no click to go away. The box keeps
// the text as its status tip until the next word, so a status bar that shows status tips repeats it.
void ShowBoxWord(QWidget* box, const QString& word);
// The last word shown for the box; empty when none was.
QString BoxWord(const QWidget* box);

// Pasted or dropped text without the blanks around it (spaces, tabs, line breaks, full-width
// spaces): what a number or date box judges, since blanks copied along with " 12.50 " from a
// table or a mail are never part of the value.
QString TrimPastedBlanks(const QString& text);
