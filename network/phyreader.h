#pragma once

#include <QObject>

#include <cstdint>
#include <string>

// Reads the registers of the Ethernet PHY behind the display-network interface, for
// the log only; nothing is ever written to the PHY.
class PHYInterface : public QObject
{
public:
    // One MII register read on socket for interface: 0 with value set, or -1 with errno
    // set. The kernel's SIOCGMIIREG by default; tests give a fake PHY.
    using MiiRead = int (*)(int socket, const std::string &interface, int phy, int reg,
                            std::uint16_t &value);

    explicit PHYInterface(std::string ifname, MiiRead read = &kernelMiiRead);
    ~PHYInterface() override;

    // Register 0 or 1, or -1 when it cannot be read.
    int PHYReadControl();
    int PHYReadStatus();
    // Checks both identifier registers.
    void PHYReadID();
    // The display network failed: logs control and status.
    void HandleNetworkError();

    static int kernelMiiRead(int socket, const std::string &interface, int phy, int reg,
                             std::uint16_t &value);

private:
    int readRegister(int reg, const char *name, const char *failure);
    void checkIdentifier(int reg, int number);

    int phySocket = -1;
    std::string interfaceName;
    MiiRead m_read;
};
