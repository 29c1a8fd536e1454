#pragma once

#include <QString>

// A code with its name, as the drop-downs and lists of codes offer them (a classification scheme, a
// document type, a location...).
struct CodeAndName
{
    QString code;
    QString name;
};
