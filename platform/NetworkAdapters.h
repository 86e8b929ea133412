#pragma once
// The machine's network adapters and host name, as the preferences show them: per adapter its name, hardware
// address, index and type, and its IPv4 addresses with their masks. Loopback adapters are left out. An adapter
// without an IPv4 address lists the one address "0.0.0.0", as the system reports an unconfigured adapter;
// DHCP, WINS and gateways are not reported (empty and off).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Each byte of the address as two upper-case hexadecimal digits, joined by ":".
std::string FormatMacAddress(const uint8_t* address, size_t length);

class TInfoIPAddress {
public:
    TInfoIPAddress() = default; // made from no entry: both texts empty
    TInfoIPAddress(std::string address, std::string mask);
    const std::string& IpAddress() const { return m_address; }
    const std::string& IpMask() const { return m_mask; }

private:
    std::string m_address; // at most 16 characters each
    std::string m_mask;
};

class TAdapter {
public:
    std::string Name;        // at most 260 characters
    std::string Description; // at most 132 characters
    int AddressLength = 0;   // of the hardware address
    std::string HwAddress;   // FormatMacAddress
    int Index = 0;
    int Type = 0; // the link type (1 Ethernet)
    bool DhcpEnabled = false;
    TInfoIPAddress CurrentIpAddress;
    std::vector<TInfoIPAddress> IpAddressList;
    std::vector<TInfoIPAddress> GatewayList;
    TInfoIPAddress DhcpServer;
    bool HaveWins = false;
    TInfoIPAddress PrimaryWinsServer;
    TInfoIPAddress SecondaryWinsServer;

    int AddressCount() const { return static_cast<int>(IpAddressList.size()); }
    // The address at the index; an empty one out of range.
    TInfoIPAddress Address(int i) const;
};

class TIPInfo {
public:
    // Asks the system for the adapters and the host name. A query that fails leaves its part empty and keeps
    // the system's text in Errors().
    TIPInfo();
    int AdapterCount() const { return static_cast<int>(m_adapters.size()); }
    // None out of range.
    const TAdapter* Adapter(int i) const;
    const std::string& HostName() const { return m_hostName; }
    const std::vector<std::string>& Errors() const { return m_errors; }

private:
    std::vector<std::unique_ptr<TAdapter>> m_adapters;
    std::string m_hostName;
    std::vector<std::string> m_errors;
};
