// Parameters changed on one thread while others read them, as hosts do with automation.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "effect/EffParams.h"

namespace {

// Every text "Drive" can show: -36.00 .. 36.00 with two decimals.
bool IsLevelText(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  const std::size_t point = text.find('.');
  // Accepts only text that strtod reads to its end, with exactly two digits after a point and a
  // value within -36..36: "-18.00" passes, while "5.0", "18,00" or "37.00" fail.
  return end && *end == '\0' && point != std::string::npos && text.size() - point == 3 && value >= -36.0 &&
         value <= 36.0;
}

}  // namespace

TEST(ParameterThreads, ReadersNeverSeeATornValueOrText) {
  TEffParameters dataModule;
  TVSTParameter& drive = *dataModule.ParamHost()->Parameters.ParamByName("Drive");
  std::atomic<bool> done{false};
  std::atomic<int> badReads{0};

  std::thread writer([&] {
    // Sweeps the normalized value over 0, 1/999 .. 1 twenty times, so the reader meets both ends
    // and many steps between while the writer runs.
    for (int i = 0; i < 20000; ++i) drive.SetNormalizedValue((i % 1000) / 999.0f);
    done = true;
  });
  std::thread reader([&] {
    while (!done) {
      const float normalized = drive.NormalizedValue();
      const double real = drive.RealValue();
      // Negated range tests also count a NaN as a bad read, because every comparison with NaN is
      // false.
      if (!(normalized >= 0.0f && normalized <= 1.0f) || !(real >= -36.0 && real <= 36.0)) ++badReads;
      if (!IsLevelText(drive.StrValue().str())) ++badReads;
    }
  });
  writer.join();
  reader.join();
  EXPECT_EQ(badReads, 0);
}
