/*
 * Returns the degree sign as a one-character string, built from its code point.
 */
#include "data/Utility.h"

QString Utility::AddDegreeSymbol()
{
    return QString(QChar(0x00B0));
}
