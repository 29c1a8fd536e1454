#pragma once

#include <QWidget>

class QPainter;

// The picture on the left side of a wizard step: a stack of records, an arrow carrying them on and
// the step's number with one mark per step, so the operator sees where in the wizard he stands.
// Drawn here rather than loaded, so every wizard shows the same picture and no file can be missing.
class StepPicture : public QWidget
{
    Q_OBJECT

public:
    explicit StepPicture(QWidget* parent = nullptr);

    // The step shown (from 1) of count steps; a count of 0 draws no number.
    void setStep(int step, int count);
    int step() const { return m_step; }
    int stepCount() const { return m_count; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_step = 0;
    int m_count = 0;
};

// Draws the step picture into rect; a step outside 1..count draws the picture without a number.
void DrawStepPicture(QPainter& painter, const QRect& rect, int step, int count);
