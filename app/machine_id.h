#pragma once
// The hardware address of the first real Ethernet adapter, as "xx-xx-xx-xx-xx-xx".

#include <string>
#include <vector>

// True with the address text; false with "unknowuser00". Callable on any thread.
bool GetMacAddress(std::string& text);

// One link-layer interface as the system lists it.
struct NetworkInterface {
    std::string name;
    bool loopback = false;
    int hardwareType = 0;                 // ARPHRD_* (1: Ethernet)
    std::vector<unsigned char> address;   // hardware address bytes
    bool hasDevice = false;               // backed by a device (not a virtual interface)
};

// The choice GetMacAddress makes among `interfaces`: in name order, the first Ethernet
// interface with a device, six address bytes, not loopback and not all zero. Same results.
bool PickMacAddress(std::vector<NetworkInterface> interfaces, std::string& text);
