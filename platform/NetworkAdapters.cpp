/*
 * Builds the adapter list from one walk over the getifaddrs list. Each entry that is not loopback
 * is grouped by interface name into a TAdapter. Link-layer (AF_PACKET) entries give the hardware
 * address, index and type, and IPv4 entries append address and mask pairs. After the walk every
 * adapter holds at least one address, and its first becomes the current one. The host name comes
 * from gethostname, and either query that fails leaves its strerror text in m_errors.
 */
#include "platform/NetworkAdapters.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Cuts the text to at most `size` bytes, so "abcdef" with 4 gives "abcd"; shorter texts pass
// unchanged.
std::string limited(std::string text, size_t size)
{
    if (text.size() > size)
        text.resize(size);
    return text;
}

std::string ipv4Text(const sockaddr* address)
{
    if (!address || address->sa_family != AF_INET)
        return "0.0.0.0";
    // Zero-filled and INET_ADDRSTRLEN long, which fits the longest dotted quad and its terminator.
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    return text;
}

} // namespace

std::string FormatMacAddress(const uint8_t* address, size_t length)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        if (i > 0)
            text += ':';
        // High nibble first, then low, so every byte gives exactly two digits: 0x0F gives "0F" and
        // 0xA5 gives "A5".
        text += digits[address[i] >> 4];
        text += digits[address[i] & 15];
    }
    return text;
}

TInfoIPAddress::TInfoIPAddress(std::string address, std::string mask)
    : m_address(limited(std::move(address), 16)), m_mask(limited(std::move(mask), 16))
{
}

TInfoIPAddress TAdapter::Address(int i) const
{
    return i >= 0 && i < AddressCount() ? IpAddressList[static_cast<size_t>(i)] : TInfoIPAddress();
}

TIPInfo::TIPInfo()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        m_errors.push_back(std::strerror(errno));
    } else {
        // Finds the adapter by name or appends a new one. A name's packet and IPv4 entries
        // therefore merge into one adapter, in whichever order they come.
        auto adapterOf = [this](const std::string& name) -> TAdapter& {
            for (auto& a : m_adapters)
                if (a->Name == name)
                    return *a;
            m_adapters.push_back(std::make_unique<TAdapter>());
            m_adapters.back()->Name = name;
            m_adapters.back()->Description = limited(name, 132);
            return *m_adapters.back();
        };
        for (ifaddrs* e = list; e; e = e->ifa_next) {
            // Entries without an address (an interface that is up but unconfigured) and loopback
            // interfaces add nothing.
            if (!e->ifa_name || !e->ifa_addr || (e->ifa_flags & IFF_LOOPBACK))
                continue;
            const std::string name = limited(e->ifa_name, 260);
            if (e->ifa_addr->sa_family == AF_PACKET) {
                const auto* link = reinterpret_cast<const sockaddr_ll*>(e->ifa_addr);
                TAdapter& a = adapterOf(name);
                // sll_addr holds 8 bytes, so a larger reported length is clamped before formatting
                // reads it.
                const size_t length = std::min<size_t>(link->sll_halen, sizeof link->sll_addr);
                a.AddressLength = static_cast<int>(length);
                a.HwAddress = FormatMacAddress(link->sll_addr, length);
                a.Index = link->sll_ifindex;
                a.Type = link->sll_hatype;
            } else if (e->ifa_addr->sa_family == AF_INET) {
                TAdapter& a = adapterOf(name);
                // Set only when no packet entry came first; a later packet entry still overwrites
                // it with sll_ifindex.
                if (a.Index == 0)
                    a.Index = static_cast<int>(if_nametoindex(e->ifa_name));
                a.IpAddressList.emplace_back(ipv4Text(e->ifa_addr), ipv4Text(e->ifa_netmask));
            }
        }
        freeifaddrs(list);
        for (auto& a : m_adapters) {
            if (a->IpAddressList.empty())
                a->IpAddressList.emplace_back("0.0.0.0", "0.0.0.0");
            a->CurrentIpAddress = a->IpAddressList.front();
        }
    }
    char host[1024] = {};
    // One byte less than the buffer keeps a terminating zero even when the name is cut.
    if (gethostname(host, sizeof host - 1) != 0)
        m_errors.push_back(std::strerror(errno));
    else
        m_hostName = host;
}

const TAdapter* TIPInfo::Adapter(int i) const
{
    return i >= 0 && i < AdapterCount() ? m_adapters[static_cast<size_t>(i)].get() : nullptr;
}
