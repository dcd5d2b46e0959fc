#include <cstdio>

int main()
{
    std::puts("Pelzorvin: the window is not there yet; this build holds the foundation only.");
    return 0;
}
