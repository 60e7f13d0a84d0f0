#include "app/Backend.h"

#include <QMetaType>

Backend::Backend(QObject *parent)
    : QObject(parent)
{
}

void Backend::registerMetaTypes()
{
    qRegisterMetaType<Backend::Cell>("Backend::Cell");
    qRegisterMetaType<QList<Backend::Cell>>("QList<Backend::Cell>");
    qRegisterMetaType<Backend::CellData>("Backend::CellData");
}
