#pragma once

#include "platform/widgets/CommandBand.h"

#include <QIcon>
#include <QKeySequence>
#include <QObject>
#include <QPointer>

class QAction;
class QWidget;

// Item styles; the numbers are the ones the menu and toolbar builders are written with.
enum class CommandStyle
{
    Button = 0, // a command
    Separator = 1, // a line between groups
    Holder = 3, // reserves room on a toolbar for a control of the window (a search box)
    Check = 4, // a command with a check mark that a click changes before it is reported
};

// One item of a CommandBar, kept under its key in the control's item collection and shown by
// every bar it is placed in. Its states live in a QAction, so a bar strip, a popup and the
// item's shortcut all act on the same item.
class CommandItem : public QObject
{
    Q_OBJECT

public:
    CommandItem(const QString& key, CommandStyle style, QObject* parent = nullptr);

    const QString& key() const { return m_key; }
    CommandStyle style() const { return m_style; }

    QString caption() const;
    void setCaption(const QString& caption); // "&" marks the access key
    QIcon icon() const;
    void setIcon(const QIcon& icon);
    QString toolTip() const;
    void setToolTip(const QString& toolTip);
    QKeySequence shortcut() const;
    void setShortcut(const QKeySequence& shortcut);
    bool isEnabled() const;
    void setEnabled(bool enabled);
    bool isChecked() const;
    void setChecked(bool checked);
    bool isVisible() const;
    void setVisible(bool visible);

    // On a toolbar: the caption beside the picture (off: the picture alone).
    bool showsCaption() const { return m_showsCaption; }
    void setShowsCaption(bool shows);
    // Holder items: the room kept on the toolbar, in pixels, and the control placed in it.
    int width() const { return m_width; }
    void setWidth(int pixels);
    QWidget* hostedWidget() const { return m_hosted; }
    void setHostedWidget(QWidget* widget);

    // The bar that opens from this item (a menu popup), or none.
    CommandBand* popupBar() const { return m_popupBar; }
    void setPopupBar(CommandBand* bar);
    // Marks an item that an add-in made a popup entry (kept, not acted on here).
    bool isPopup() const { return m_popup; }
    void setPopup(bool popup) { m_popup = popup; }

    // Clicks the item as the operator would: nothing happens while it is disabled or hidden.
    void click();

    QAction* action() const { return m_action; }

signals:
    // The look on a strip changed (caption display, holder width or control).
    void lookChanged();

private:
    QString m_key;
    QString m_toolTip;
    CommandStyle m_style;
    QAction* m_action;
    QWidget* m_holder = nullptr; // the room a holder keeps; owned by its action
    QPointer<QWidget> m_hosted;
    QPointer<CommandBand> m_popupBar;
    bool m_showsCaption = false;
    bool m_popup = false;
    int m_width = 0;
};
