#pragma once

#include "app/Backend.h"

#include <QList>
#include <QObject>
#include <QVariantMap>

// Builds the list of plain cell maps that the views' page model is filled from.
class Model : public QObject
{
    Q_OBJECT

public:
    explicit Model(QObject *parent = nullptr);

    void append(const Backend::Cell &cell);
    [[nodiscard]] const QList<QVariantMap> &cells() const { return m_cells; }

    // The views compare and copy colours as "#rrggbb" texts; alpha is not carried.
    [[nodiscard]] static QString colourText(const QColor &colour);

private:
    QList<QVariantMap> m_cells;
};
