#pragma once

#include <QFrame>
#include <QPointer>

class QLabel;
class QVBoxLayout;

// The captioned container that holds a module window's content: a caption band across the top
// (white text on a dark band, 14.25 points) and the content below it, filling the rest.
class HeaderContainer : public QFrame
{
    Q_OBJECT

public:
    explicit HeaderContainer(const QString& caption = QString(), QWidget* parent = nullptr);

    QString caption() const;
    void setCaption(const QString& caption);
    void setCaptionFont(const QFont& font);
    void setCaptionColors(const QColor& text, const QColor& band);
    QLabel* captionLabel() const { return m_caption; }

    // The container takes the widget; a content set before is deleted.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

private:
    QLabel* m_caption;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_content;
};
