// A library with the registration entry of a control library: it answers OCX_RESULT
// and counts its calls in the environment variable OCX_CALLS.
#include <cstdio>
#include <cstdlib>

extern "C" int DllRegisterServer() {
  const char* calls = std::getenv("OCX_CALLS");
  char text[16];
  std::snprintf(text, sizeof text, "%d", (calls ? std::atoi(calls) : 0) + 1);
  setenv("OCX_CALLS", text, 1);
  return OCX_RESULT;
}
