/*
 * Implements the slots that turn cell lists and value updates into the variant maps and property
 * writes the views read. Cell lists pass through a throwaway Model to become QVariantMap lists.
 * Screen state is written by property name through setProperty, so each property's notify signal
 * drives the views.
 */
#include "app/Backend.h"

#include "app/Model.h"
#include "data/Logger.h"
#include "data/Seams.h"

#include <QMetaType>
#include <QUrl>

Backend::Backend(QObject *parent)
    : QObject(parent)
{
}

QString Backend::eventLogFolder()
{
    // Resolved against the home on every call and handed out as a file URL.
    return QUrl::fromLocalFile(Home::resolve(LOG_FOLDER)).toString();
}

double Backend::monotonicMs() const
{
    return double(Clock::current().monotonicMs());
}

void Backend::registerMetaTypes()
{
    qRegisterMetaType<Backend::Cell>("Backend::Cell");
    qRegisterMetaType<QList<Backend::Cell>>("QList<Backend::Cell>");
    qRegisterMetaType<Backend::CellData>("Backend::CellData");
}

QList<QVariantMap> Backend::cellMaps(const QList<Backend::Cell> &cells)
{
    // A parentless model used only for the conversion; it dies on return and only the returned
    // maps outlive the call.
    Model model(nullptr);
    for (const Backend::Cell &cell : cells)
        model.append(cell);
    return model.cells();
}

void Backend::sendData(Backend::CellData data)
{
    emit updateCell(data.channel,
                    { { QStringLiteral("dataString"), data.dataString },
                      { QStringLiteral("dataVal"), data.dataVal } });
}

void Backend::populateGrid(QList<Backend::Cell> cells)
{
    emit gridModelEmitted(cellMaps(cells));
}

void Backend::populateMOB(bool showMOB, QList<Backend::Cell> cells)
{
    setProperty("MOB_Show", showMOB);
    emit mobModelEmitted(cellMaps(cells));
}

void Backend::showAlarm(bool show)
{
    setProperty("alarm_Show", show);
}

void Backend::menuTheme(bool dark)
{
    setProperty("darkMode", dark);
}

void Backend::changeOrientation(Qt::ScreenOrientation orientation)
{
    // Stored as an int in the QVariant that setProperty takes.
    setProperty("orientation", int(orientation));
}

void Backend::changePage(int page)
{
    setProperty("currentPage", page);
}
