// chaxun-sites: placeholder until the server is built.
#include <cstdio>

int main() {
  std::puts("chaxun-sites: not built yet");
  return 1;
}
