/*
 * Builds a machine identifier from the hardware address of a physical Ethernet adapter.
 * GetMacAddress reads the link-layer entries from getifaddrs into NetworkInterface records and
 * asks sysfs whether each one is backed by a device. It then hands them to PickMacAddress, which
 * sorts them by name and formats the first one that passes IsUsable. When no entry passes, the
 * fixed fallback text is returned with false.
 */
#include "app/machine_id.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netpacket/packet.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr const char* kUnknownMachine = "unknowuser00";
constexpr size_t kEthernetAddressLength = 6;

bool IsUsable(const NetworkInterface& interface)
{
    // An all-zero address is rejected even on a real device, so "00-00-00-00-00-00" is never
    // returned.
    return !interface.loopback && interface.hasDevice && interface.hardwareType == ARPHRD_ETHER &&
           interface.address.size() == kEthernetAddressLength &&
           std::any_of(interface.address.begin(), interface.address.end(),
                       [](unsigned char byte) { return byte != 0; });
}

bool HasDevice(const std::string& name)
{
    // Bridges, veth pairs, tunnels and other virtual interfaces have no "device" link; their
    // addresses change between boots or containers.
    const std::string link = "/sys/class/net/" + name + "/device";
    return ::access(link.c_str(), F_OK) == 0;
}

}  // namespace

bool PickMacAddress(std::vector<NetworkInterface> interfaces, std::string& text)
{
    // The vector is a copy taken by value, so the caller's order is untouched. Name order makes
    // the choice the same whatever order the system lists the interfaces in; for example, "enp3s0"
    // wins over "wlp2s0".
    std::stable_sort(interfaces.begin(), interfaces.end(),
                     [](const NetworkInterface& a, const NetworkInterface& b) {
                         return a.name < b.name;
                     });
    for (const NetworkInterface& interface : interfaces) {
        if (!IsUsable(interface)) {
            continue;
        }
        const auto& a = interface.address;
        char buffer[32];
        // Six two-digit fields and five dashes make 17 characters plus the terminator, well within
        // the buffer.
        std::snprintf(buffer, sizeof(buffer), "%02x-%02x-%02x-%02x-%02x-%02x", a[0], a[1], a[2],
                      a[3], a[4], a[5]);
        text = buffer;
        return true;
    }
    text = kUnknownMachine;
    return false;
}

bool GetMacAddress(std::string& text)
{
    std::vector<NetworkInterface> interfaces;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) == 0) {
        for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
            // Only AF_PACKET entries carry a sockaddr_ll with the hardware type and address; the
            // IPv4 and IPv6 entries for the same interface are skipped here.
            if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET ||
                entry->ifa_name == nullptr) {
                continue;
            }
            const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
            NetworkInterface interface;
            interface.name = entry->ifa_name;
            interface.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
            interface.hardwareType = link->sll_hatype;
            // sll_halen is clamped to the eight bytes that sll_addr can hold.
            const size_t length = std::min<size_t>(link->sll_halen, sizeof(link->sll_addr));
            interface.address.assign(link->sll_addr, link->sll_addr + length);
            interface.hasDevice = HasDevice(interface.name);
            interfaces.push_back(std::move(interface));
        }
        ::freeifaddrs(list);
    }
    // When getifaddrs fails, the list stays empty and PickMacAddress returns the fallback text.
    return PickMacAddress(std::move(interfaces), text);
}
