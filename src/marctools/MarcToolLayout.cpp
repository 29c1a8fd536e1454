/*
 * Makes the named controls of the tool windows, sets a window's width, and ties code lists to the
 * cache rows they show. FillCodeList and ChosenCode work as a pair: entry i stands for cache row
 * i, so both need the same cache with its rows in the same order.
 */
#include "marctools/MarcToolLayout.h"

#include "core/Messages.h"
#include "core/ResultShape.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

QPushButton* MakeButton(const QString& name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

QLabel* MakeLabel(const QString& name, const QString& caption, QWidget* parent)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(name);
    return l;
}

QLineEdit* MakeTextBox(const QString& name, int maxLength, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

QProgressBar* MakeProgressBar(QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QStringLiteral("prbProcess"));
    bar->setTextVisible(false);
    bar->setValue(0);
    return bar;
}

QHBoxLayout* MakeButtonRow(const QList<QPushButton*>& buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* b : buttons)
        row->addWidget(b);
    return row;
}

void FixToolWidth(QWidget* window, int twips)
{
    QLayout* layout = window->layout();
    // At 96 dots per inch a pixel is 15 twips: 6000 twips give 400 pixels, but a layout needing
    // 430 gets 430.
    const int width = std::max(twips / 15, layout ? layout->minimumSize().width() : 0);
    window->setFixedWidth(width);
    if (layout && layout->hasHeightForWidth())
        window->setMinimumHeight(layout->totalHeightForWidth(width));
}

void RefuseRunWithoutParams(QPushButton* start)
{
    start->setEnabled(false);
    ShowMessage(QStringLiteral("EBM012"));
}

QComboBox* MakeCodeList(const QString& name, QWidget* parent)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    return list;
}

void FillCodeList(QComboBox* list, const ResultShape& cache)
{
    list->clear();
    for (int i = 0; i < cache.recordCount(); ++i)
        list->addItem(cache.text(1, i));
    list->addItem(QStringLiteral("全部"));
    list->setCurrentIndex(list->count() - 1);
}

QString ChosenCode(const QComboBox* list, const ResultShape& cache)
{
    const int i = list->currentIndex();
    // An index of -1 means nothing is chosen, and the last entry has no cache row. With three
    // cached rows the count is 4, so indexes 0 to 2 give codes and 3 gives none.
    if (i < 0 || i >= list->count() - 1)
        return QString();
    return cache.text(0, i);
}
