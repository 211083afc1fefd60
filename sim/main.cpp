#include <cstdio>

int main() {
    std::puts("usage: prx412-sim [--port N]  (bench controller simulator, not yet complete)");
    return 0;
}
