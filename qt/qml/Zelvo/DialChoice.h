#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Which dial face an analogue cell shows: from the cell's first channel, its number of
// channels and its dial override (a Backend::AnalogueOverride). The first matching row
// wins, so a channel with a face of its own beats an override that names a later face.
class DialChoice : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit DialChoice(QObject *parent = nullptr);

    // The component name of the face: "Compass", "AWA", "TWA", "TWD", "Rudder", "TWS",
    // "AWS", "BSP", "Depth", "Prop", "RPM" or "Clock".
    Q_INVOKABLE static QString faceFor(int channel, int channelCount, int override);
    // The overlay laid over the face: "Vessel" over the compass card, else "Pointer".
    Q_INVOKABLE static QString overlayFor(const QString &face);
    // True for the faces that leave room in the dial for the value text.
    Q_INVOKABLE static bool valueInsideDial(const QString &face);
    // True for the faces whose needle or card takes the shortest way to a new angle; the
    // others take the angle as it is and so never cross the gap of their scale.
    Q_INVOKABLE static bool turnsShortestWay(const QString &face);
};
