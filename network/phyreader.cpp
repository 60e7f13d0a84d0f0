/*
 * Reads Ethernet PHY registers through an MII read function and logs what it finds. The
 * constructor opens one datagram socket, which is passed to every read, then checks the two
 * identifier registers and logs control and status; HandleNetworkError logs the last two again
 * later. Every read goes through m_read with PHY address 1, so a test can pass its own function in
 * place of kernelMiiRead. If the socket fails to open, phySocket stays -1, and each later read
 * then returns -1 or does nothing, without calling m_read.
 */
#include "network/phyreader.h"

#include <QDebug>

#include <cerrno>
#include <cstring>

#include <linux/mii.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr int kPhyAddress = 1;
constexpr int kControlRegister = 0;
constexpr int kStatusRegister = 1;
constexpr int kIdentifier1Register = 2;
constexpr int kIdentifier2Register = 3;
constexpr std::uint16_t kExpectedIdentifier = 0xFFFF;
} // namespace

int PHYInterface::kernelMiiRead(int socket, const std::string &interface, int phy, int reg,
                                std::uint16_t &value)
{
    ifreq request {};
    // The request is zeroed above and at most IFNAMSIZ - 1 bytes are copied, so a longer name is
    // cut short and still ends in a NUL.
    std::strncpy(request.ifr_name, interface.c_str(), IFNAMSIZ - 1);
    // The MII data lives inside the request itself.
    auto *mii = reinterpret_cast<mii_ioctl_data *>(&request.ifr_ifru);
    mii->phy_id = std::uint16_t(phy);
    mii->reg_num = std::uint16_t(reg);
    // On failure errno is left as ioctl set it, and readRegister or checkIdentifier reads it
    // straight after.
    if (::ioctl(socket, SIOCGMIIREG, &request) < 0)
        return -1;
    value = mii->val_out;
    return 0;
}

PHYInterface::PHYInterface(std::string ifname, MiiRead read)
    : interfaceName(std::move(ifname))
    , m_read(read)
{
    phySocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (phySocket < 0) {
        phySocket = -1;
        qWarning("Failed to bind socket for MDIO");
    }
    // Identifiers come first, then control and status, so the log opens with whether the expected
    // identifier answers; the return values only feed the log.
    PHYReadID();
    PHYReadControl();
    PHYReadStatus();
}

PHYInterface::~PHYInterface()
{
    // phySocket is -1 when socket() failed, so only an opened descriptor is closed.
    if (phySocket >= 0)
        ::close(phySocket);
}

int PHYInterface::readRegister(int reg, const char *name, const char *failure)
{
    if (phySocket < 0)
        return -1;
    std::uint16_t value = 0;
    if (m_read(phySocket, interfaceName, kPhyAddress, reg, value) < 0) {
        // errno is copied before streaming into qWarning, since the logging calls could overwrite
        // it.
        const int error = errno;
        qWarning() << failure << "errno:" << error << strerror(error);
        return -1;
    }
    qInfo() << name << value;
    // The register is an unsigned 16-bit value, so success returns 0 to 65535 and -1 can only mean
    // failure.
    return value;
}

int PHYInterface::PHYReadControl()
{
    return readRegister(kControlRegister, "PHY Control Register",
                        "Unable to read PHY Control Register");
}

int PHYInterface::PHYReadStatus()
{
    return readRegister(kStatusRegister, "PHY Status Register",
                        "Unable to read PHY Status Register");
}

void PHYInterface::checkIdentifier(int reg, int number)
{
    std::uint16_t value = 0;
    // There is no socket check here: PHYReadID, the only caller, returns early when phySocket is
    // -1.
    if (m_read(phySocket, interfaceName, kPhyAddress, reg, value) < 0) {
        const int error = errno;
        qWarning() << "Error reading PHY Identifier" << "errno:" << error << strerror(error);
        return;
    }
    // Both registers are compared with the same kExpectedIdentifier; a failed read logs only the
    // errno.
    if (value == kExpectedIdentifier)
        qInfo("PHY Identifier %d correct", number);
    else
        qWarning().noquote() << QStringLiteral("PHY Identifier %1 did not match. Found").arg(number)
                             << value;
}

void PHYInterface::PHYReadID()
{
    if (phySocket < 0)
        return;
    checkIdentifier(kIdentifier1Register, 1);
    checkIdentifier(kIdentifier2Register, 2);
}

void PHYInterface::HandleNetworkError()
{
    // Return values are dropped because these reads exist for their log lines.
    PHYReadControl();
    PHYReadStatus();
}
