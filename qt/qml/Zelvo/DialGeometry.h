#pragma once

#include <QObject>
#include <QPainterPath>
#include <QPointF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The geometry every dial face shares, computed in one place: ticks, band segments, labels
// on a circle and the hull outline, as filled paths in a face's design frame. Lengths are
// fractions of the disc radius R and angles are bearings in degrees clockwise from
// 12 o'clock. The faces hand their scale to it as data and draw the SVG path texts it
// returns, one path per colour.
class DialGeometry : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum TickKind { Minor = 0, Major = 1, Cardinal = 2 };
    Q_ENUM(TickKind)

    struct Frame
    {
        QPointF centre;
        double radius = 0;
    };

    struct Tick
    {
        double bearing = 0;
        TickKind kind = Minor;
    };

    // A numeral, letter or mark centred on a bearing. A label is upright on the screen
    // unless turned, when its top faces the rim. Its height is that of its tight bounding
    // box; a width other than 0 fits the box to both.
    struct Label
    {
        QString text;
        double bearing = 0;
        double distance = 0;
        double height = 0;
        double width = 0;
        bool turned = false;
        // Placed at this offset from the centre instead of on a bearing (x right, y down).
        bool atOffset = false;
        QPointF offset;
    };

    // The boat seen from above, bow up, as a closed line of the given width.
    struct Hull
    {
        double halfLength = 0;
        double beam = 0;
        double beamBehindCentre = 0;
        double transom = 0;
        double line = 0;
    };

    struct TickSize
    {
        double inner;
        double width;
    };

    static constexpr double kTickOuter = 0.901;
    static constexpr double kBandInner = 0.846;
    static constexpr double kBandGap = 0.01;
    [[nodiscard]] static TickSize tickSize(TickKind kind);

    explicit DialGeometry(QObject *parent = nullptr);

    // Ticks first + i × step for i below count: cardinal where the bearing is one of
    // cardinals (modulo 360), major every majorEvery-th tick from the first, else minor.
    [[nodiscard]] static QList<Tick> tickRow(double first, double step, int count, int majorEvery,
                                             const QList<double> &cardinals);

    [[nodiscard]] static QPointF pointAt(const Frame &frame, double bearing, double distance);
    [[nodiscard]] static QPainterPath disc(const Frame &frame);
    [[nodiscard]] static QPainterPath tick(const Frame &frame, const Tick &tick);
    // Ring segments from the band's inner radius to the tick's outer end between each pair
    // of neighbouring ticks whose bearings lie from `from` clockwise to `to`, each stopping
    // short of its ticks' long sides by the band gap.
    [[nodiscard]] static QPainterPath band(const Frame &frame, const QList<Tick> &ticks,
                                           double from, double to);
    [[nodiscard]] static QPainterPath label(const Frame &frame, const Label &label);
    [[nodiscard]] static QPainterPath hull(const Frame &frame, const Hull &hull);
    // The needle pointing to 12 o'clock: root 0.041 R above the centre, flat tip at 0.886 R.
    [[nodiscard]] static QPainterPath needle(const Frame &frame);
    // The lubber mark at 12 o'clock, pointing to the centre.
    [[nodiscard]] static QPainterPath lubberMark(const Frame &frame);

    [[nodiscard]] static QString toSvg(const QPainterPath &path);

    // From QML. A face is described by a map: width and height of the design frame, diameter of
    // the disc, ticks (list of {bearing, kind}), labels (list of {text, bearing, distance,
    // height, width, turned} or {text, x, y, height, width}) and an optional hull {halfLength,
    // beam, beamBehindCentre, transom, line}; lubber true adds the lubber mark.
    Q_INVOKABLE QVariantList ticks(double first, double step, int count, int majorEvery,
                                   const QVariantList &cardinals = {}) const;
    Q_INVOKABLE QString discPath(const QVariantMap &face) const;
    Q_INVOKABLE QString marksPath(const QVariantMap &face) const;
    Q_INVOKABLE QString bandPath(const QVariantMap &face, double from, double to) const;
    Q_INVOKABLE QString needlePath(const QVariantMap &face) const;
    Q_INVOKABLE QString circlePath(const QVariantMap &face, double radius) const;

    [[nodiscard]] static Frame frameOf(const QVariantMap &face);
    // Every tick, label, the hull and the lubber mark of a face: what takes its data colour.
    [[nodiscard]] static QPainterPath marksOf(const QVariantMap &face);
    [[nodiscard]] static QList<Tick> ticksOf(const QVariantList &list);

private:
    // What hull() and marksOf() hand out, made once per description.
    [[nodiscard]] static QPainterPath makeHull(const Frame &frame, const Hull &hull);
    [[nodiscard]] static QPainterPath makeMarks(const QVariantMap &face);
};
