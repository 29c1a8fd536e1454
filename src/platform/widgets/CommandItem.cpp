/*
 * Wraps one QAction that strips, popups and shortcuts share. Text, icon and the enabled, checked
 * and visible states are read from and written to that action, so there is no second copy to keep
 * in step and the action's own signal informs whatever shows it. What an action has no place for,
 * such as the holder's width or the hosted control, is kept here, and those setters emit
 * lookChanged so that a toolbar can restyle the item.
 */
#include "platform/widgets/CommandItem.h"

#include "platform/widgets/CommandBand.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QWidget>
#include <QWidgetAction>

CommandItem::CommandItem(const QString& key, CommandStyle style, QObject* parent)
    : QObject(parent)
    , m_key(key)
    , m_style(style)
{
    if (style == CommandStyle::Holder) {
        auto* widgetAction = new QWidgetAction(this);
        // Made without a parent because setDefaultWidget below hands it to the widget action,
        // which deletes it.
        m_holder = new QWidget;
        auto* layout = new QHBoxLayout(m_holder);
        layout->setContentsMargins(0, 0, 0, 0);
        widgetAction->setDefaultWidget(m_holder);
        m_action = widgetAction;
    } else {
        m_action = new QAction(this);
    }
    m_action->setObjectName(key);
    // Separator and check behaviour are settled here once; the style has no setter.
    m_action->setSeparator(style == CommandStyle::Separator);
    m_action->setCheckable(style == CommandStyle::Check);
}

QString CommandItem::caption() const
{
    return m_action->text();
}

void CommandItem::setCaption(const QString& caption)
{
    m_action->setText(caption);
}

QIcon CommandItem::icon() const
{
    return m_action->icon();
}

void CommandItem::setIcon(const QIcon& icon)
{
    m_action->setIcon(icon);
}

QString CommandItem::toolTip() const
{
    return m_toolTip; // QAction would make one up from the caption
}

void CommandItem::setToolTip(const QString& toolTip)
{
    m_toolTip = toolTip;
    m_action->setToolTip(toolTip);
}

QKeySequence CommandItem::shortcut() const
{
    return m_action->shortcut();
}

void CommandItem::setShortcut(const QKeySequence& shortcut)
{
    m_action->setShortcut(shortcut);
}

bool CommandItem::isEnabled() const
{
    return m_action->isEnabled();
}

void CommandItem::setEnabled(bool enabled)
{
    m_action->setEnabled(enabled);
}

bool CommandItem::isChecked() const
{
    return m_action->isChecked();
}

void CommandItem::setChecked(bool checked)
{
    // Emits toggled but not triggered, so setting the mark from code is not reported as a click.
    m_action->setChecked(checked);
}

bool CommandItem::isVisible() const
{
    return m_action->isVisible();
}

void CommandItem::setVisible(bool visible)
{
    m_action->setVisible(visible);
}

void CommandItem::setShowsCaption(bool shows)
{
    m_showsCaption = shows;
    emit lookChanged();
}

void CommandItem::setWidth(int pixels)
{
    m_width = pixels;
    // The width is remembered for any style, but only a holder applies it, with or without a
    // control inside.
    if (m_holder)
        m_holder->setFixedWidth(pixels);
    emit lookChanged();
}

void CommandItem::setHostedWidget(QWidget* widget)
{
    if (!m_holder || widget == m_hosted)
        return;
    // Takes the old control out of the layout without deleting it or changing its parent. If it
    // was deleted elsewhere, the QPointer is null and there is nothing to take out.
    if (m_hosted)
        m_holder->layout()->removeWidget(m_hosted);
    m_hosted = widget;
    // Adding it makes the control a child of the holder, which from then on deletes it along with
    // itself.
    if (widget)
        m_holder->layout()->addWidget(widget);
    emit lookChanged();
}

void CommandItem::setPopupBar(CommandBand* bar)
{
    m_popupBar = bar;
    // The menu stays the bar's property; the action only refers to it, and null takes the popup
    // off.
    m_action->setMenu(bar ? bar->menu() : nullptr);
    emit lookChanged();
}

void CommandItem::click()
{
    // Going through trigger() makes a Check item change its mark and sends the same signal as a
    // click by mouse.
    if (m_action->isEnabled() && m_action->isVisible() && !m_action->isSeparator())
        m_action->trigger();
}
