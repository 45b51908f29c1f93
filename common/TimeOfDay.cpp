#include "common/TimeOfDay.h"

#include <chrono>
#include <ctime>

// Computes the fraction of the day from the local hour, minute and second plus the sub-second part
// of the system clock.
double TimeOfDayFraction() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  // For example, 18:00:00.5 gives 64800.5 seconds, a fraction of about 0.750006.
  const double fraction = duration<double>(now - system_clock::from_time_t(seconds)).count();
  const double secondOfDay = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
  const double dayFraction = secondOfDay / 86400.0;
  return dayFraction >= 0.0 && dayFraction < 1.0 ? dayFraction : 0.0;
}
