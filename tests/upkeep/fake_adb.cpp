// Stands in for adb in the swapped tool archive.
#include <cstdio>

int main() {
  std::puts("fake adb");
  return 0;
}
