#pragma once

#include <QValidator>

// Input through a mask of the editors' text boxes: "#" stands for one digit, every other
// character for itself ("#####", "###.##", "####-##-##", "##"). Each run of "#" takes up to its
// length in digits, so "###.##" takes "12.5" and "####-##-##" takes "2024-1"; when a run is full
// the next digit brings the separator with it ("20240" becomes "2024-0"). A complete text fills
// every run. Without a mask, the digits mode takes digits only and the date mode digits and "-".
class MaskValidator : public QValidator
{
public:
    enum class Mode
    {
        Any = 0,
        Digits = 1,
        Date = 2
    };

    MaskValidator(const QString& mask, Mode mode, QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;

private:
    State validateByMode(const QString& input) const;

    QString m_mask;
    Mode m_mode;
    QList<int> m_runs; // digits of each run of "#"
    QList<QChar> m_separators; // the character after each run but the last
};
