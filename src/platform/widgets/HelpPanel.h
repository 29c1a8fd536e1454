#pragma once

#include <QFrame>

class QLabel;
class QTextEdit;

// The help panel under an editor's grid or fields: the help picture beside a read-only text box
// that says what the window or tab is for.
class HelpPanel : public QFrame
{
    Q_OBJECT

public:
    explicit HelpPanel(QWidget* parent = nullptr);

    QString text() const;
    // Plain text; a line break (CR LF or LF) starts a new line.
    void setText(const QString& text);

    QLabel* picture() const { return m_picture; }
    QTextEdit* textBox() const { return m_text; }

private:
    QLabel* m_picture;
    QTextEdit* m_text;
};
