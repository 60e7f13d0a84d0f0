// The titles file ("headings.json") and the channel groups.

#include "data/DataStore.h"

#include "data/JsonRead.h"
#include "data/SafeSave.h"
#include "data/SaveCoalescer.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QMutexLocker>

namespace {

// The id of the group that ends every load holding channels 1 to 256.
constexpr int kGroupAll = 4095;
constexpr int kLastChannel = 256;
const QString kHashKey = QStringLiteral("hash");
const QString kUnnamed = QStringLiteral("Unnamed");

// MD5 over the document as the JSON writer renders it, so re-indenting keeps it valid.
QString digestOf(const QJsonObject &withoutHash)
{
    const QByteArray rendered = QJsonDocument(withoutHash).toJson(QJsonDocument::Indented);
    return QString::fromLatin1(QCryptographicHash::hash(rendered, QCryptographicHash::Md5).toHex());
}

bool toKey(const QString &text, int &key)
{
    bool ok = false;
    // Only base-10 integers are accepted. Keys such as "x" fail and are skipped by the loaders.
    key = text.toInt(&ok, 10);
    return ok;
}

} // namespace

void DataStore::dropEmptyUnnamedGroups()
{
    // Only groups that are both empty and named exactly "Unnamed" are removed. An empty group with
    // any other name stays, and so does a non-empty "Unnamed" group.
    for (auto it = m_groups.begin(); it != m_groups.end();) {
        if (it->channels.isEmpty() && it->name == kUnnamed)
            it = m_groups.erase(it);
        else
            ++it;
    }
}

bool DataStore::LoadChannels(QString path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning() << "Failed to open headings file: " << path;
        return false;
    }
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    if (error.error != QJsonParseError::NoError) {
        qWarning() << "Failed to parse headings file: " << error.errorString();
        return false;
    }

    QJsonObject root = document.object();
    // A file without a "hash" key is loaded unchecked. When the key is present, it is removed
    // before digesting, which matches writeChannels, where the digest is taken before the key is
    // added.
    if (root.contains(kHashKey)) {
        const QString stored = root.value(kHashKey).toString();
        root.remove(kHashKey);
        if (stored != digestOf(root)) {
            qWarning("Heading file checksum invalid.");
            return false;
        }
    }

    {
        // SetChannelTitle locks m_channelLock again while this lock is held. This nesting requires
        // the mutex to be recursive. Each loaded title also emits TitleUpdate.
        QMutexLocker lock(&m_channelLock);
        m_channels.clear();
        // Channels missing from the file get no record here. They take their default titles on
        // first read.
        const QJsonObject channels = JsonRead::object(root.value(QLatin1String("channels")));
        for (auto it = channels.constBegin(); it != channels.constEnd(); ++it) {
            int channel = 0;
            if (toKey(it.key(), channel))
                SetChannelTitle(channel, JsonRead::text(it.value()));
        }
    }

    m_groups.clear();
    const QJsonObject groups = JsonRead::object(root.value(QLatin1String("groups")));
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
        int id = 0;
        if (!toKey(it.key(), id))
            continue;
        const QJsonObject object = JsonRead::object(it.value());
        ChannelGroup &group = GetGroupConfig(id);
        const QJsonValue name = object.value(QLatin1String("name"));
        // A group whose name is not a string becomes "Unnamed". If it also has no channels, the
        // call below drops it.
        group.name = name.isString() ? name.toString() : kUnnamed;
        group.id = id;
        for (const QJsonValue &channel : JsonRead::array(object.value(QLatin1String("channels")))) {
            // Non-number entries are skipped. Duplicate channels in the file are kept as they are.
            if (channel.isDouble())
                group.channels << JsonRead::integer(channel, 0);
        }
    }

    ChannelGroup &all = GetGroupConfig(kGroupAll);
    all.name = QStringLiteral("All");
    all.id = kGroupAll;
    // Channels stored for the "All" group keep their order, and any missing channels from 1 to 256
    // are appended after them. Channel 0 is never added.
    for (int channel = 1; channel <= kLastChannel; ++channel) {
        if (!all.channels.contains(channel))
            all.channels << channel;
    }

    // This runs after "All" is rebuilt. "All" is named and holds 256 channels, so it is never
    // dropped.
    dropEmptyUnnamedGroups();
    return true;
}

bool DataStore::SaveChannels(QString path)
{
    // Only the main headings file goes through the held-back saver, and its request result is
    // returned. Any other path is written immediately.
    if (path == DataFiles::cChannels)
        return m_heldBackSaves->request(path);
    return writeChannels(path);
}

bool DataStore::writeChannels(const QString &path)
{
    dropEmptyUnnamedGroups();

    QJsonObject channels;
    {
        QMutexLocker lock(&m_channelLock);
        for (auto it = m_channels.constBegin(); it != m_channels.constEnd(); ++it)
            channels.insert(QString::number(it.key()), it->title);
    }
    QJsonObject groups;
    for (const ChannelGroup &group : std::as_const(m_groups)) {
        QJsonArray list;
        for (int channel : group.channels)
            list << channel;
        groups.insert(QString::number(group.id),
                      QJsonObject { { QStringLiteral("name"), group.name },
                                    { QStringLiteral("channels"), list } });
    }

    QJsonObject root { { QStringLiteral("channels"), channels },
                       { QStringLiteral("groups"), groups } };
    // The digest covers only "channels" and "groups", rendered exactly as LoadChannels re-renders
    // them after removing the hash.
    root.insert(kHashKey, digestOf(root));

    switch (SafeSave::write(path, QJsonDocument(root).toJson(QJsonDocument::Indented))) {
    case SafeSave::Result::Ok:
        return true;
    case SafeSave::Result::OpenFailed:
        qWarning("Unable to open data headings.");
        return false;
    case SafeSave::Result::WriteFailed:
        qWarning("Error writing data headings. Reverting..");
        return false;
    case SafeSave::Result::CommitFailed:
        // A commit failure, like any result not listed here, falls through to the warning below
        // and returns false.
        break;
    }
    qWarning("Error saving data headings. Reverting..");
    return false;
}

// A new group gets its id set and a default name. It is not saved until writeChannels runs.
ChannelGroup &DataStore::GetGroupConfig(int group)
{
    auto it = m_groups.find(group);
    if (it == m_groups.end()) {
        ChannelGroup fresh;
        fresh.id = group;
        it = m_groups.insert(group, fresh);
    }
    return it.value();
}

void DataStore::SetGroupTitle(int group, QString name)
{
    QMutexLocker lock(&m_groupLock);
    GetGroupConfig(group).name = std::move(name);
    emit GroupUpdate(group);
}

QString DataStore::GetGroupTitle(int group)
{
    QMutexLocker lock(&m_groupLock);
    return GetGroupConfig(group).name;
}

void DataStore::AddChannelToGroup(int group, int channel)
{
    // Negative channels are ignored. A channel already in the group is also ignored, without a
    // signal.
    if (channel < 0)
        return;
    QMutexLocker lock(&m_groupLock);
    ChannelGroup &record = GetGroupConfig(group);
    if (record.channels.contains(channel))
        return;
    record.channels << channel;
    emit GroupUpdate(group);
}

void DataStore::RemoveChannelFromGroup(int group, int channel)
{
    QMutexLocker lock(&m_groupLock);
    const auto it = m_groups.find(group);
    // A missing group is not created. The signal fires only when at least one copy of the channel
    // was removed.
    if (it != m_groups.end() && it->channels.removeAll(channel) > 0)
        emit GroupUpdate(group);
}

int DataStore::GetGroup(int channel)
{
    if (channel < 0)
        return -1;
    // The map is ordered by key, so the lowest group id containing the channel wins. For example,
    // if channel 5 is in groups 2 and 4095, this returns 2.
    const QMap<int, ChannelGroup> groups = m_groups;
    for (const ChannelGroup &group : groups) {
        if (group.channels.contains(channel))
            return group.id;
    }
    return -1;
}

QList<int> DataStore::GetGroupKeys()
{
    const QMap<int, ChannelGroup> groups = m_groups;
    QList<int> ids;
    ids.reserve(groups.size());
    // The ids come out in ascending order.
    for (const ChannelGroup &group : groups)
        ids << group.id;
    return ids;
}
