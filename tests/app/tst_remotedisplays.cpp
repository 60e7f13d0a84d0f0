// Remote displays end to end: the program started offscreen in a sandbox, on the real
// group and ports of a private network namespace (a veth pair with v0 on 172.16.1.5/16),
// driven by key reports as the keypad sends them; beside it on the same network a
// scripted display at Fastnet node 70 that answers the probes and the serial-number
// request as another display does, and follows the page and channel commands it gets.
// Where the machine refuses a namespace, the test skips.

#include "app/ButtonReader.h"
#include "app/QMLStateMachine.h"
#include "app/Startup.h"
#include "data/DataStore.h"
#include "network/KVProtocol.h"
#include "tests/network/DatagramBuilder.h"
#include "tests/support/PrivateNetwork.h"
#include "tests/support/ProgramSandbox.h"
#include "tests/support/TimeScale.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QProcess>
#include <QTest>
#include <QUdpSocket>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>

Q_IMPORT_QML_PLUGIN(ZelvoPlugin)

namespace {

QString g_refused;

constexpr quint8 kNode = 70;
constexpr quint8 kInstance = 7;
constexpr quint8 kCommandPage = 0xF6;
constexpr quint8 kCommandSet = 0xF7;
const QByteArray kSerial = QByteArrayLiteral("PNZ4471K311");

// Another display on the network: it answers a probe of its node with its page and
// channel, names itself when asked, and takes the page steps and channel it is sent.
class ScriptedDisplay : public QObject
{
public:
    bool start()
    {
        const QNetworkInterface v0 = QNetworkInterface::interfaceFromName(QStringLiteral("v0"));
        if (!m_socket.bind(QHostAddress::AnyIPv4, KVProtocol::cPortFastnet,
                           QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)
            || !m_socket.joinMulticastGroup(m_group, v0))
            return false;
        // Answers leave from a socket of their own, so that none comes back to this one.
        if (!m_out.bind(QHostAddress(QStringLiteral("172.16.1.5")), 0))
            return false;
        m_out.setMulticastInterface(v0);
        connect(&m_socket, &QUdpSocket::readyRead, this, &ScriptedDisplay::read);
        return true;
    }

    quint8 page = 3;
    quint8 channel = 65;
    int probes = 0;
    int serialRequests = 0;
    QList<quint8> labelLengths;

private:
    void read()
    {
        while (m_socket.hasPendingDatagrams()) {
            const QByteArray datagram = m_socket.receiveDatagram().data();
            if (datagram.size() < KVProtocol::cHeaderSize)
                continue;
            if (quint8(datagram.at(0)) == KVProtocol::cClassNative
                && quint8(datagram.at(11)) == KVProtocol::cTypeRequest
                && quint8(datagram.at(12)) == 4 && quint8(datagram.at(10)) == kInstance) {
                ++serialRequests;
                send(KVProtocol::cClassNative, KVProtocol::cTypeService, 4, kSerial);
                continue;
            }
            const QByteArray frame = datagram.mid(KVProtocol::cHeaderSize);
            if (quint8(datagram.at(0)) != KVProtocol::cClassFastnet || quint8(frame.at(0)) != kNode
                || frame.size() < 7)
                continue;
            const quint8 command = quint8(frame.at(3));
            if (command == kCommandPage) {
                const quint8 step = quint8(frame.at(6));
                if (step == 0xFF)
                    ++probes;
                else if (step == 0)
                    ++page;
                else if (step == 1)
                    --page;
                answer();
            } else if (command == kCommandSet && frame.size() >= 9) {
                channel = quint8(frame.at(7));
                labelLengths << quint8(frame.at(2) - 4);
            }
        }
    }

    void answer()
    {
        QByteArray body("\x01", 1);
        body += char(page);
        body += char(channel);
        body += QByteArray(2, '\0');
        send(KVProtocol::cClassFastnet, KVProtocol::cTypeData, 0,
             DatagramBytes::fastnetFrame(0x6F, kNode, kCommandSet, body));
    }

    void send(quint8 protocolClass, quint8 type, quint8 subtype, const QByteArray &payload)
    {
        DatagramBytes::Fields fields;
        fields.protocolClass = char(protocolClass);
        fields.senderId = 40;
        fields.senderInstance = kInstance;
        fields.type = char(type);
        fields.subtype = subtype;
        fields.records = 1;
        m_out.writeDatagram(DatagramBytes::make(fields, payload), m_group,
                            KVProtocol::cPortFastnet);
    }

    QUdpSocket m_socket;
    QUdpSocket m_out;
    QHostAddress m_group { QStringLiteral("225.0.0.37") };
};

enum Key { Page = 0, Up = 1, Down = 2, Menu = 3 };

} // namespace

class TestRemoteDisplays : public QObject
{
    Q_OBJECT

private:
    // One key pressed and let go, as the microcontroller reports it.
    void press(std::initializer_list<Key> keys)
    {
        auto *reader = qApp->findChild<ButtonReader *>();
        QVERIFY(reader);
        for (const Key key : keys) {
            reader->handleButtonMessage(QString::number(1 << int(key)));
            reader->handleButtonMessage(QStringLiteral("0"));
            QTest::qWait(30);
        }
    }

    QString title() const { return m_backendTitle; }

    QString m_backendTitle;
    QStringList m_entries;

private slots:
    void init()
    {
        if (!g_refused.isEmpty())
            QSKIP(qPrintable(g_refused));
    }

    void oneDisplaySetsTheOthersPageAndChannelFromItsMenu()
    {
        ProgramSandbox sandbox;
        // The real display subnet, which the namespace's v0 is on.
        ScopedEnv subnet("ZELVO_DISPLAY_SUBNET", "172.16.0.0/16");
        Startup startup(*qGuiApp);
        DataStore &store = startup.store();
        QObject::connect(&startup.backend(), &Backend::menuModelEmitted, this,
                         [this](QString listTitle, QStringList entries) {
                             m_backendTitle = listTitle;
                             m_entries = entries;
                         });
        QObject::connect(&startup.backend(), &Backend::menuEditModelEmitted, this,
                         [this](QString pageTitle, QList<QVariantMap>) {
                             m_backendTitle = pageTitle;
                             m_entries.clear();
                         });
        ScriptedDisplay other;
        QVERIFY(other.start());
        // The state machine runs once the event loop has turned.
        QTRY_VERIFY(startup.stateMachine().isRunning());
        QTest::qWait(200);

        // Main Menu, System, Remote Displays: discovery finds the other display, and its
        // serial number names it.
        press({ Menu, Down, Down, Down, Down, Menu });
        QCOMPARE(title(), QStringLiteral("System"));
        // The program's readers may still be joining the group on the new link.
        bool found = false;
        for (QDeadlineTimer deadline(scaledMs(20000)); !found && !deadline.hasExpired();) {
            press({ Menu });
            QTest::qWait(scaledMs(500));
            found = m_entries.contains(QString::fromLatin1(kSerial));
            if (!found)
                press({ Page });
        }
        QVERIFY2(found,
                 qPrintable(QStringLiteral("probes %1, serial requests %2, list %3")
                                .arg(other.probes)
                                .arg(other.serialRequests)
                                .arg(m_entries.join(QLatin1Char(',')))));
        QCOMPARE(title(), QStringLiteral("Remote Displays"));
        QVERIFY(other.serialRequests >= 1);

        // Its page: "Next" steps the other display's page.
        const int pageBefore = other.page;
        press({ Menu });
        QCOMPARE(title(), QString::fromLatin1(kSerial));
        press({ Menu });
        QTRY_COMPARE(int(other.page), pageBefore + 1);

        // "Change Channel": the group of its channel opens on it; the next one is sent.
        const int group = store.GetGroup(65);
        QList<int> channels = store.GetGroupConfig(group).channels;
        std::sort(channels.begin(), channels.end());
        channels.removeIf([](int c) { return c > 255; });
        const int chosen = channels.value(channels.indexOf(65) + 1);
        QVERIFY(chosen > 0);
        press({ Down, Down, Menu });
        QCOMPARE(title(), QStringLiteral("Select Channel"));
        press({ Menu, Down, Menu });
        QTRY_COMPARE(int(other.channel), chosen);
        QCOMPARE(other.labelLengths.last(), quint8(store.GetChannelTitle(chosen, true).size()));
        // Back on the display's page; this display's own pages are unchanged.
        QTRY_COMPARE(title(), QString::fromLatin1(kSerial));
        QVERIFY(store.GetChannel(store.GetActivePage(false), 0) != chosen);
    }
};

int main(int argc, char *argv[])
{
    // Before any thread exists, so that every thread of the test lives in the namespace.
    g_refused = enterPrivateNetwork();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TestRemoteDisplays test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_remotedisplays.moc"
