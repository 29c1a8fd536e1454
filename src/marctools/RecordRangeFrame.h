#pragma once

#include <QList>
#include <QObject>

class LibText;
class QGroupBox;
class QRadioButton;
class QWidget;

// The "区间" frame of the rebuild and field add and delete tools: "全部" or a record-number range in
// two ten-digit boxes, which are enabled only for the range.
class RecordRangeFrame : public QObject
{
    Q_OBJECT

public:
    explicit RecordRangeFrame(QWidget* window);

    void optArea_Click(int index);
    bool isRange() const;
    // Both boxes rewritten as ten digits with leading zeros (also when "全部" is chosen).
    void padBounds();

    QGroupBox* fraOption;
    QList<QRadioButton*> optArea;
    LibText* txtStart;
    LibText* txtEnd;
};
