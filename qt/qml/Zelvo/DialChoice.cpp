/*
 * Maps an analogue cell's channel, channel count and override to a dial face name, and answers per
 * face which overlay it gets and how its value and needle behave. faceFor checks rows in a fixed
 * order and returns the first match, defaulting to Clock. The other three functions compare the
 * face name text exactly. turnsShortestWay is the negation of valueInsideDial, so the two split
 * the faces into disjoint groups.
 */
#include "qt/qml/Zelvo/DialChoice.h"

#include "app/Backend.h"

#include <initializer_list>

namespace {

bool oneOf(int channel, std::initializer_list<int> channels)
{
    for (int c : channels) {
        if (c == channel)
            return true;
    }
    return false;
}

} // namespace

DialChoice::DialChoice(QObject *parent)
    : QObject(parent)
{
}

QString DialChoice::faceFor(int channel, int channelCount, int override)
{
    // These channels show the compass only for a single-channel cell: channel 73 with two channels
    // and an override matching no row falls through every row to Clock.
    if ((oneOf(channel, { 73, 233, 234 }) && channelCount <= 1) || override == Backend::HEADING)
        return QStringLiteral("Compass");
    if (channel == 81 || override == Backend::AWA)
        return QStringLiteral("AWA");
    if (channel == 89 || override == Backend::TWA)
        return QStringLiteral("TWA");
    if (channel == 109 || override == Backend::DIRECTION)
        return QStringLiteral("TWD");
    if (channel == 11 || override == Backend::RUDDER)
        return QStringLiteral("Rudder");
    if (oneOf(channel, { 85, 86 }) || override == Backend::SPEED)
        return QStringLiteral("TWS");
    if (oneOf(channel, { 77, 79 }))
        return QStringLiteral("AWS");
    // BSP has no override of its own, and its row comes before Prop's, so channel 65 with override
    // PROP still shows BSP.
    if (channel == 65)
        return QStringLiteral("BSP");
    if (oneOf(channel, { 193, 194, 195 }) || override == Backend::DEPTH)
        return QStringLiteral("Depth");
    if (override == Backend::PROP)
        return QStringLiteral("Prop");
    if (override == Backend::RPM)
        return QStringLiteral("RPM");
    // Any channel and override that no row above matches gets Clock.
    return QStringLiteral("Clock");
}

QString DialChoice::overlayFor(const QString &face)
{
    // The comparison is exact and case-sensitive: any other name, including an unknown one, gets
    // Pointer.
    return face == QLatin1String("Compass") ? QStringLiteral("Vessel") : QStringLiteral("Pointer");
}

bool DialChoice::valueInsideDial(const QString &face)
{
    for (const char *name : { "Rudder", "AWS", "TWS", "BSP", "Depth", "RPM" }) {
        if (face == QLatin1String(name))
            return true;
    }
    return false;
}

bool DialChoice::turnsShortestWay(const QString &face)
{
    // Compass, AWA, TWA, TWD, Prop and Clock therefore turn the shortest way, as does any name not
    // in valueInsideDial's list.
    return !valueInsideDial(face);
}
