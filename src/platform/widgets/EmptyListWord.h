#pragma once

#include <QString>

class QAbstractItemView;

// What a list, tree or table says in its body while it holds no entries: why it is empty and where its
// entries come from, in the grey of a disabled text, so that an empty list is never taken for one that
// failed to load. The word goes when the first entry comes and is back when the last goes. An empty word
// says nothing again.
void SayWhenEmpty(QAbstractItemView* view, const QString& word);
// The word the view says while empty; empty when none was given.
QString EmptyListWord(const QAbstractItemView* view);
