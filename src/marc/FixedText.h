#pragma once

#include <QString>
#include <QStringView>

#include <array>

// A text of exactly N characters, as a record's fixed fields hold it: a value assigned is stored
// left-aligned, padded with blanks and cut when longer; reading gives every character, the filling
// blanks included. A fresh one holds N characters of code 0.
template <int N> class FixedText
{
public:
    FixedText() { m_chars.fill(0); }
    FixedText(QStringView text) { assign(text); }
    FixedText(const QString& text) { assign(text); }
    FixedText& operator=(QStringView text)
    {
        assign(text);
        return *this;
    }
    FixedText& operator=(const QString& text)
    {
        assign(text);
        return *this;
    }

    static constexpr int size() { return N; }
    QStringView view() const { return QStringView(m_chars.data(), N); }
    QString text() const { return view().toString(); }
    QChar at(int i) const { return QChar(m_chars[i]); }
    void setAt(int i, QChar c) { m_chars[i] = c.unicode(); }

    bool operator==(QStringView other) const
    {
        if (other.size() != N)
            return false;
        for (int i = 0; i < N; ++i) {
            if (other[i].unicode() != m_chars[i])
                return false;
        }
        return true;
    }
    bool operator==(const FixedText& other) const
    {
        // Written out: a directory search compares tags this way thousands of times per record.
        for (int i = 0; i < N; ++i) {
            if (m_chars[i] != other.m_chars[i])
                return false;
        }
        return true;
    }
    // Code-unit order: digits before capitals before small letters.
    bool operator<(const FixedText& other) const { return view().compare(other.view()) < 0; }

private:
    void assign(QStringView text)
    {
        for (int i = 0; i < N; ++i)
            m_chars[i] = i < text.size() ? text[i].unicode() : u' ';
    }
    std::array<char16_t, N> m_chars;
};
