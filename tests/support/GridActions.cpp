#include "support/GridActions.h"

#include "platform/grid/DataGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QTableView>
#include <QTest>

QPoint GridCellCenter(const DataGrid& grid, int row, int col)
{
    QTableView* view = grid.view();
    return view->visualRect(view->model()->index(row - 1, col - 1)).center();
}

void ClickGridCell(DataGrid& grid, int row, int col)
{
    grid.view()->scrollTo(grid.view()->model()->index(row - 1, col - 1));
    QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, GridCellCenter(grid, row, col));
}

void DoubleClickGridCell(DataGrid& grid, int row, int col)
{
    ClickGridCell(grid, row, col);
    QTest::mouseDClick(grid.view()->viewport(), Qt::LeftButton, {}, GridCellCenter(grid, row, col));
}

void TypeCharacter(QWidget* target, QChar ch)
{
    if (ch.unicode() < 128)
        QTest::keyClicks(target, QString(ch));
    else
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(ch), {});
}

void TypeText(QWidget* target, const QString& text)
{
    for (const QChar ch : text)
        TypeCharacter(target, ch);
}

void TypeIntoGridCell(DataGrid& grid, int row, int col, const QString& text)
{
    grid.setActiveCell(row, col);
    grid.view()->setFocus();
    for (const QChar ch : text)
        TypeCharacter(QApplication::focusWidget() ? QApplication::focusWidget() : grid.view(), ch);
}

QStringList GridColumnTexts(const DataGrid& grid, int col)
{
    QStringList texts;
    for (int row = 1; row <= grid.maxRows(); ++row)
        texts << grid.text(row, col);
    return texts;
}

QStringList GridRowTexts(const DataGrid& grid, const QList<int>& cols, QChar separator)
{
    QStringList rows;
    for (int row = 1; row <= grid.maxRows(); ++row) {
        QStringList texts;
        for (const int col : cols)
            texts << grid.text(row, col);
        rows << texts.join(separator);
    }
    return rows;
}

void PressKeyInGrid(int key)
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QCoreApplication::processEvents();
}

void ClickRowHeader(DataGrid& grid, int row)
{
    QHeaderView* headers = grid.view()->verticalHeader();
    grid.view()->scrollTo(grid.view()->model()->index(row - 1, 0));
    QTest::mouseClick(headers->viewport(), Qt::LeftButton, {},
        QPoint(headers->width() / 2, headers->sectionViewportPosition(row - 1) + headers->sectionSize(row - 1) / 2));
}

bool ChooseGridItem(DataGrid& grid, int row, int col, const QString& item)
{
    grid.setActiveCell(row, col);
    grid.view()->setFocus();
    QTest::keyClick(grid.view(), Qt::Key_F2);
    QComboBox* list = nullptr;
    for (QComboBox* editor : grid.view()->viewport()->findChildren<QComboBox*>())
        if (editor->isVisible())
            list = editor;
    if (!list)
        return false;
    const int index = list->findText(item);
    if (index < 0)
        return false;
    list->setCurrentIndex(index);
    emit list->activated(index);
    QTest::keyClick(list, Qt::Key_Return);
    QCoreApplication::processEvents();
    return true;
}
