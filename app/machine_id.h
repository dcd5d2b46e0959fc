#pragma once
// The hardware address of the first real Ethernet adapter, as "xx-xx-xx-xx-xx-xx".

#include <string>

// True with the address text; false with "unknowuser00".
bool GetMacAddress(std::string& text);
