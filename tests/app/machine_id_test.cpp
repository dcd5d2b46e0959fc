/*
 * Tests PickMacAddress on made-up interface lists and GetMacAddress on the real machine.
 * PickMacAddress looks at interfaces in name order and takes the first one that is Ethernet-typed,
 * backed by a device, not loopback, six bytes long and not all zero. It writes that address as
 * lowercase hyphenated hex and returns true; otherwise it writes "unknowuser00" and returns false.
 * Either way the output string is replaced.
 */
#include "app/machine_id.h"

#include <regex>

#include <gtest/gtest.h>

namespace {

constexpr int kEthernet = 1;      // ARPHRD_ETHER
constexpr int kIeee80211 = 801;   // ARPHRD_IEEE80211
constexpr int kLoopbackType = 772;

// Builds a test interface that is by default Ethernet-typed, device-backed and not loopback, so
// each case changes only the field it tests.
NetworkInterface Interface(const char* name, std::vector<unsigned char> address,
                           int type = kEthernet, bool hasDevice = true, bool loopback = false)
{
    NetworkInterface result;
    result.name = name;
    result.address = std::move(address);
    result.hardwareType = type;
    result.hasDevice = hasDevice;
    result.loopback = loopback;
    return result;
}

const std::vector<unsigned char> kAddressA = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
const std::vector<unsigned char> kAddressB = {0xf0, 0xde, 0xf1, 0x00, 0x00, 0x01};
const std::vector<unsigned char> kZero = {0, 0, 0, 0, 0, 0};

struct PickCase {
    const char* name;
    std::vector<NetworkInterface> interfaces;
    bool found;
    const char* text;
};

// In NameOrderNotListOrder, "enp0s3" sorts before "eth1" ('n' < 't'), so kAddressB wins even
// though it is listed second.
const PickCase kPickCases[] = {
    {"OneEthernet", {Interface("eth0", kAddressA)}, true, "00-1a-2b-3c-4d-5e"},
    {"NameOrderNotListOrder",
     {Interface("eth1", kAddressA), Interface("enp0s3", kAddressB)}, true, "f0-de-f1-00-00-01"},
    {"LoopbackSkipped",
     {Interface("aa-lo", kAddressB, kEthernet, true, true), Interface("eth0", kAddressA)}, true,
     "00-1a-2b-3c-4d-5e"},
    {"AllZeroSkipped", {Interface("eth0", kZero), Interface("eth1", kAddressA)}, true,
     "00-1a-2b-3c-4d-5e"},
    {"VirtualSkipped",
     {Interface("br0", kAddressB, kEthernet, false), Interface("docker0", kAddressB, kEthernet, false),
      Interface("eth0", kAddressA)},
     true, "00-1a-2b-3c-4d-5e"},
    {"WirelessTypeSkipped", {Interface("wlan0", kAddressA, kIeee80211)}, false, "unknowuser00"},
    {"ShortAddressSkipped", {Interface("eth0", {1, 2, 3, 4})}, false, "unknowuser00"},
    {"LongAddressSkipped", {Interface("ib0", {1, 2, 3, 4, 5, 6, 7, 8})}, false, "unknowuser00"},
    {"OnlyLoopback", {Interface("lo", kZero, kLoopbackType, false, true)}, false, "unknowuser00"},
    {"NoInterfaces", {}, false, "unknowuser00"},
};

class PickMacAddressTest : public testing::TestWithParam<PickCase> {};

TEST_P(PickMacAddressTest, PicksFirstRealEthernetByName)
{
    // Starts non-empty, so each case proves the function replaces the text both on success and on
    // fallback.
    std::string text = "previous";
    EXPECT_EQ(PickMacAddress(GetParam().interfaces, text), GetParam().found);
    EXPECT_EQ(text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Interfaces, PickMacAddressTest, testing::ValuesIn(kPickCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GetMacAddress, AnswersAddressTextOrFallback)
{
    std::string text;
    const bool found = GetMacAddress(text);
    if (found) {
        EXPECT_TRUE(std::regex_match(text, std::regex("([0-9a-f]{2}-){5}[0-9a-f]{2}"))) << text;
        // A found address is never the all-zero one, which the picker skips.
        EXPECT_NE(text, "00-00-00-00-00-00");
    } else {
        EXPECT_EQ(text, "unknowuser00");
    }
    std::string again;
    EXPECT_EQ(GetMacAddress(again), found);
    EXPECT_EQ(again, text) << "the same machine gives the same address";
}

}  // namespace
