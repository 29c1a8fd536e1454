#pragma once

#include <QList>
#include <QString>
#include <Qt>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QComboBox;
class QProgressBar;
class ResultShape;
class QPushButton;
class QWidget;

// The pieces every MARC tool window is made of: fixed dialogs without minimise and maximise buttons,
// named controls, a row of buttons at the bottom.
constexpr Qt::WindowFlags kMarcToolWindowFlags
    = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

QPushButton* MakeButton(const QString& name, const QString& caption, QWidget* parent);
QLabel* MakeLabel(const QString& name, const QString& caption, QWidget* parent);
QLineEdit* MakeTextBox(const QString& name, int maxLength, QWidget* parent); // 0: no limit
QProgressBar* MakeProgressBar(QWidget* parent); // prbProcess, no text
QHBoxLayout* MakeButtonRow(const QList<QPushButton*>& buttons); // right-aligned
// Fixes the width of a tool window laid out by its layout (twips, or wider where a large font needs it
// for the captions and choices on one line), and makes it at least as high as the layout needs at that
// width, so that a wrapped help text shows its last line.
void FixToolWidth(QWidget* window, int twips);

// The index parameters did not load as the tool opened: Start stays off and the operator is told so
// (EBM012; the reason is in the log).
void RefuseRunWithoutParams(QPushButton* start);

// A drop-down list of a code cache's names (column 1) in cache order, then "全部", which is chosen.
QComboBox* MakeCodeList(const QString& name, QWidget* parent);
void FillCodeList(QComboBox* list, const ResultShape& cache);
// The code (column 0) of the chosen entry; "" for "全部", the last entry.
QString ChosenCode(const QComboBox* list, const ResultShape& cache);
