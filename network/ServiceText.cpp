/*
 * Drops the outer bytes and splits at '~': "{a~b}" gives "a" and "b".
 */
#include "network/ServiceText.h"

QList<QByteArray> ServiceText::parts(QByteArrayView payload)
{
    if (payload.size() < 2)
        return { QByteArray() };
    return payload.sliced(1, payload.size() - 2).toByteArray().split('~');
}
