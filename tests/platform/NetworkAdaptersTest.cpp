// The machine's adapters and host name as the preferences show them, checked against the system's own tools.
#include "platform/NetworkAdapters.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace {

TEST(NetworkAdapters, MacAddressesAreUpperCaseHexJoinedByColons)
{
    const uint8_t mac[] = {0x02, 0xfc, 0x00, 0xab, 0x1e, 0x0a};
    // The length argument limits how many bytes are shown; zero gives an empty text.
    EXPECT_EQ(FormatMacAddress(mac, 6), "02:FC:00:AB:1E:0A");
    EXPECT_EQ(FormatMacAddress(mac, 1), "02");
    EXPECT_EQ(FormatMacAddress(mac, 0), "");
}

TEST(NetworkAdapters, AnAddressMadeFromNoEntryIsEmpty)
{
    const TInfoIPAddress none;
    EXPECT_EQ(none.IpAddress(), "");
    EXPECT_EQ(none.IpMask(), "");
    TAdapter adapter;
    adapter.IpAddressList.emplace_back("10.1.2.3", "255.0.0.0");
    EXPECT_EQ(adapter.AddressCount(), 1);
    EXPECT_EQ(adapter.Address(0).IpMask(), "255.0.0.0");
    // An index past the end of the list gives an empty address rather than failing.
    EXPECT_EQ(adapter.Address(1).IpAddress(), "");
}

TEST(NetworkAdapters, HostNameAndAddressesAreTheSystems)
{
    // Building the info reads the system, and any error collected while doing so fails the test.
    const TIPInfo info;
    EXPECT_TRUE(info.Errors().empty());
    const kxtest::CommandResult host = kxtest::run({"hostname"});
    ASSERT_EQ(host.exitCode, 0);
    EXPECT_EQ(info.HostName() + "\n", host.out);

    // hostname -I: every address of every adapter but loopback; the IPv4 ones are the list.
    const kxtest::CommandResult all = kxtest::run({"hostname", "-I"});
    ASSERT_EQ(all.exitCode, 0);
    std::set<std::string> expected, listed;
    std::istringstream words(all.out);
    // Words holding a colon are IPv6 addresses and are left out.
    for (std::string w; words >> w;)
        if (w.find(':') == std::string::npos)
            expected.insert(w);
    for (int i = 0; i < info.AdapterCount(); ++i) {
        const TAdapter* a = info.Adapter(i);
        EXPECT_NE(a->Name, "lo");
        // Each byte takes two hex digits plus a colon, except the last: 6 bytes give 17
        // characters.
        EXPECT_EQ(a->HwAddress.size(), a->AddressLength == 0 ? 0u : a->AddressLength * 3u - 1) << a->Name;
        for (int k = 0; k < a->AddressCount(); ++k)
            if (a->Address(k).IpAddress() != "0.0.0.0")
                listed.insert(a->Address(k).IpAddress());
    }
    EXPECT_EQ(listed, expected);
    // Asking for an adapter past the last one gives null.
    EXPECT_EQ(info.Adapter(info.AdapterCount()), nullptr);
}

} // namespace
