#pragma once

#include "platform/widgets/TwoListPicker.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// The operator's hands on a two-list picker.

// Clicks the entry of the name (of several of one name, the first not yet selected), with the
// modifiers given (Ctrl adds it to the selection).
inline void ClickPickerEntry(
    QListWidget* list, const QString& name, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
{
    const QList<QListWidgetItem*> items = list->findItems(name, Qt::MatchExactly);
    if (items.isEmpty()) {
        ADD_FAILURE() << "no entry " << name.toStdString();
        return;
    }
    QListWidgetItem* item = items.first();
    for (QListWidgetItem* other : items)
        if (!other->isSelected()) {
            item = other;
            break;
        }
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualItemRect(item).center());
}

// Selects the named entries of the unused list, one click each, and presses the button that moves
// them to the used list (the picker's tab must be shown).
inline void MoveToUsed(TwoListPicker& picker, const QStringList& names)
{
    picker.lstNoUse->clearSelection();
    for (const QString& name : names)
        ClickPickerEntry(picker.lstNoUse, name);
    EXPECT_TRUE(picker.cmdUse->isEnabled());
    QTest::mouseClick(picker.cmdUse, Qt::LeftButton);
    EXPECT_FALSE(picker.cmdUse->isEnabled());
}

// The names a list shows, from the top.
inline QStringList EntryNames(const QListWidget* list)
{
    QStringList out;
    for (int k = 0; k < list->count(); ++k)
        out << list->item(k)->text();
    return out;
}
