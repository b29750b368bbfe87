// jet-import SOURCE TARGET: converts the Windows Access (Jet) database SOURCE into a new
// Access file of the suite at TARGET (Linux paths). The reading library trusts the
// file it reads, so this runs as a program of its own, started by the suite's
// programs, with limits on its processor time and memory: a damaged file can at
// worst end this program. Status 0 when TARGET holds the whole conversion (notes,
// GBK, one per line on the output); 1 with the reason (GBK) on the error stream when
// nothing was made; 2 for a wrong command line.

#include <sys/resource.h>

#include <exception>
#include <iostream>
#include <new>

#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetToAccess.h"
#include "platform/text/Gbk.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitized = true;
#else
constexpr bool kAddressSanitized = false;
#endif
#else
constexpr bool kAddressSanitized = false;
#endif

constexpr rlim_t kCpuSeconds = 120;
constexpr rlim_t kMemoryBytes = rlim_t{2} << 30;

void Limit(int resource, rlim_t value) {
  const rlimit limit{value, value};
  ::setrlimit(resource, &limit);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: jet-import SOURCE TARGET\n";
    return 2;
  }
  Limit(RLIMIT_CPU, kCpuSeconds);
  // A sanitizer build reserves its shadow memory as address space far beyond the limit.
  if (!kAddressSanitized) Limit(RLIMIT_AS, kMemoryBytes);
  Limit(RLIMIT_CORE, 0);
  try {
    const platform::jet::JetConversionOutcome outcome = platform::jet::ConvertJetDatabase(argv[1], argv[2]);
    for (const std::string& note : outcome.notes) std::cout << note << '\n';
    return 0;
  } catch (const std::bad_alloc&) {
    std::cerr << platform::Gbk("内存不足") << '\n';
  } catch (const std::exception& error) {
    std::cerr << error.what() << '\n';
  }
  return 1;
}
