#pragma once

#include <QString>

class Utility
{
public:
    // The degree sign, "°".
    [[nodiscard]] static QString AddDegreeSymbol();
};
