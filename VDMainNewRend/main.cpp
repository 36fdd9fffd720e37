#include <cstdio>

int main() {
    std::fputs("vd2740_lnxded: the start-up sequence is not built yet\n", stderr);
    return 1;
}
