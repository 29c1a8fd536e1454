#pragma once

#include <QString>

#include <algorithm>
#include <deque>

// The items a slice names at most: one wait for the disk each.
constexpr int kNamedSliceItems = 64;

// The items a job's log names ahead of their commits, a slice at a time (their lines written, then synced
// once before the first of their commits), in the order named, each with the key the run's mark takes at
// its commit (JobRunMarks.h): "<n> <id>", the n-th item the log names, in slices or alone. What a line says
// and what an item is known by are the job's (the imports name records by their place in a file and their
// number, the property-number repair job copies by their numbers); the order, the keys and the count are
// kept here, once.
template <typename Item> class NamedSlice
{
public:
    // Names item next, keyed by id: its key.
    QString name(Item item, const QString& id)
    {
        QString key = nameAlone(id);
        m_items.push_back({ std::move(item), key });
        return key;
    }
    // An item named alone, outside any slice (its line on the disk before its commit): its key.
    QString nameAlone(const QString& id) { return QStringLiteral("%1 %2").arg(++m_named).arg(id); }
    bool empty() const { return m_items.empty(); }
    int size() const { return int(m_items.size()); }
    // The item named next that has not come to its commit.
    const Item& next() const { return m_items.front().item; }
    // The item named next comes to its commit: its key, taken off the slice.
    QString takeNext()
    {
        QString key = std::move(m_items.front().key);
        m_items.pop_front();
        return key;
    }
    // An item taken (takeNext) did not come to its commit and is tried again in its turn: it stands first
    // again, under the key it was named with.
    void putBack(Item item, QString key) { m_items.push_front({ std::move(item), std::move(key) }); }
    // The item named next never comes to its commit.
    void dropNext() { m_items.pop_front(); }
    // No item named comes to its commit.
    void clear() { m_items.clear(); }
    // Whether an item named that has not come to its commit matches.
    template <typename Match> bool any(Match match) const
    {
        return std::any_of(m_items.begin(), m_items.end(), [&](const Entry& e) { return match(e.item); });
    }
    // The items the log has named.
    int named() const { return m_named; }
    // A new log: nothing named.
    void restart()
    {
        m_items.clear();
        m_named = 0;
    }

private:
    struct Entry
    {
        Item item;
        QString key;
    };
    std::deque<Entry> m_items;
    int m_named = 0;
};
