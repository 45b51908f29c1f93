// editor_cost's own arithmetic, which its figures stand on: the spread of a set of times, the
// options, and the PutImage requests the X11 tool reads from the server's recording.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "editor-cost/EditorCostCommon.h"
#include "editor-cost/PutImageRequest.h"

namespace editor_cost {

void RaiseAudioThreadPriority() {}  // each tool's own; nothing plays here

namespace {

// A PutImage as Xlib sends it: 24 header bytes (a 32-bit length after the first four when big),
// then pixels.
std::vector<unsigned char> PutImage(bool big, std::uint32_t drawable, std::int16_t x, std::int16_t y,
                                    std::uint16_t width, std::uint16_t height) {
  std::vector<unsigned char> r(big ? 28 : 24);
  const auto put = [&r](size_t at, auto value) { std::memcpy(&r[at], &value, sizeof value); };
  r[0] = 72;
  r[1] = 2;  // ZPixmap
  put(2, std::uint16_t(big ? 0 : 6));
  const size_t f = big ? 8 : 4;
  if (big) put(4, std::uint32_t(180207));
  put(f, drawable);
  put(f + 4, std::uint32_t(0x400002));  // the gc
  put(f + 8, width);
  put(f + 12, x);
  put(f + 10, height);
  put(f + 14, y);
  r[f + 17] = 24;
  r.resize(r.size() + 16);  // some pixels
  return r;
}

TEST(EditorCostParts, ReadsPutImageTargetsAndRefusesOtherRequests) {
  struct Case {
    const char* what;
    std::vector<unsigned char> request;
    size_t bytes;  // 0: the whole request
    bool read;
    PutImageTarget expected;
  };
  const std::vector<unsigned char> small = PutImage(false, 0x600005, 368, 41, 65, 60);
  const std::vector<unsigned char> big = PutImage(true, 0x600005, 0, 0, 530, 340);
  std::vector<unsigned char> other = small;
  other[0] = 61;  // ClearArea
  const Case cases[] = {
      {"a knob's area", small, 0, true, {0x600005, 368, 41, 65, 60}},
      {"the whole editor as a big request", big, 0, true, {0x600005, 0, 0, 530, 340}},
      {"negative places", PutImage(false, 7, -3, -4, 10, 12), 0, true, {7, -3, -4, 10, 12}},
      {"another request", other, 0, false, {}},
      {"a header cut short", small, 23, false, {}},
      {"a big header cut short", big, 27, false, {}},
      {"nothing", {}, 0, false, {}},
  };
  for (const Case& c : cases) {
    PutImageTarget t;
    const size_t bytes = c.bytes ? c.bytes : c.request.size();
    ASSERT_EQ(ReadPutImage(c.request.empty() ? nullptr : c.request.data(), bytes, t), c.read) << c.what;
    if (!c.read) continue;
    EXPECT_EQ(t.drawable, c.expected.drawable) << c.what;
    EXPECT_EQ(t.x, c.expected.x) << c.what;
    EXPECT_EQ(t.y, c.expected.y) << c.what;
    EXPECT_EQ(t.width, c.expected.width) << c.what;
    EXPECT_EQ(t.height, c.expected.height) << c.what;
  }
}

TEST(EditorCostParts, AnAreaIsShownWhenEveryRowHasBeenPutSinceTheAsk) {
  const Clock::time_point t0{};
  const auto at = [t0](int ms) { return t0 + std::chrono::milliseconds(ms); };
  const Area whole{0, 0, 530, 340};
  const Area knob{368, 41, 65, 60};
  // A whole editor as Xlib sends it: three strips of whole rows.
  const std::vector<Shown> strips = {{at(1), {5, 0, 0, 530, 123}}, {at(2), {5, 0, 123, 530, 123}},
                                     {at(3), {5, 0, 246, 530, 94}}};
  struct Case {
    const char* what;
    std::vector<Shown> shown;
    int since;
    Area area;
    int shownAt;  // -1: not yet
  };
  const Case cases[] = {
      {"all strips: the last one's time", strips, 0, whole, 3},
      {"two of three strips", {strips[0], strips[1]}, 0, whole, -1},
      {"strips from before the ask", strips, 2, whole, -1},
      {"a knob inside the first strip", strips, 0, knob, 1},
      {"a knob and its readout in one request", {{at(4), {5, 368, 41, 65, 80}}}, 0, knob, 4},
      {"a narrower request", {{at(4), {5, 370, 41, 60, 60}}}, 0, knob, -1},
      {"nothing put", {}, 0, knob, -1},
  };
  for (const Case& c : cases) {
    const std::optional<Clock::time_point> shown = CoveredAt(c.shown, at(c.since), c.area);
    ASSERT_EQ(shown.has_value(), c.shownAt >= 0) << c.what;
    if (shown) {
      EXPECT_EQ(*shown, at(c.shownAt)) << c.what;
    }
  }
  // Counted as paints: the strips of one image are one.
  EXPECT_TRUE(ContinuesStrip(strips[0].target, strips[1].target));
  EXPECT_FALSE(ContinuesStrip(strips[2].target, strips[0].target));
  EXPECT_FALSE(ContinuesStrip(strips[0].target, {5, 368, 123, 65, 60}));
  EXPECT_FALSE(ContinuesStrip(strips[0].target, {6, 0, 123, 530, 123}));
}

TEST(EditorCostParts, SpreadIsMedianNearestRankAndSlowest) {
  struct Case {
    int count;
    double median, p999, worst;  // microseconds, for times of 1..count microseconds in reverse
  };
  // Nearest rank: the ceiling of 0.999 n; one value makes all three itself.
  const Case cases[] = {{1, 1, 1, 1}, {10, 6, 10, 10}, {1000, 501, 999, 1000}, {2000, 1001, 1998, 2000}};
  for (const Case& c : cases) {
    std::vector<double> seconds;
    for (int i = c.count; i >= 1; --i) seconds.push_back(i * 1e-6);
    const Spread s = SpreadOf(seconds);
    EXPECT_NEAR(s.median, c.median, 1e-6) << c.count;
    EXPECT_NEAR(s.p999, c.p999, 1e-6) << c.count;
    EXPECT_NEAR(s.worst, c.worst, 1e-6) << c.count;
  }
  EXPECT_EQ(SpreadOf({}).worst, 0.0);
}

TEST(EditorCostParts, OptionsNeedAPluginAndTakeOnlyPositiveCounts) {
  struct Case {
    std::vector<const char*> args;
    bool valid;
    double seconds;
    int moves, reopens;
  };
  const Case cases[] = {
      {{"p.so"}, true, 10.0, 40, 200},
      {{"p.so", "--seconds", "0.3", "--moves", "3", "--reopens", "5"}, true, 0.3, 3, 5},
      {{"--moves", "7", "p.so"}, true, 10.0, 7, 200},
      {{}, false, 0, 0, 0},
      {{"p.so", "q.so"}, false, 0, 0, 0},
      {{"p.so", "--seconds"}, false, 0, 0, 0},
      {{"p.so", "--moves", "0"}, false, 0, 0, 0},
      {{"p.so", "--seconds", "-1"}, false, 0, 0, 0},
      {{"p.so", "--fast"}, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv{const_cast<char*>("editor_cost")};
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    Options options;
    const std::string line = c.args.empty() ? "(none)" : c.args.front();
    ASSERT_EQ(ReadOptions(static_cast<int>(argv.size()), argv.data(), options), c.valid) << line;
    if (!c.valid) continue;
    EXPECT_EQ(options.plugin, "p.so");
    EXPECT_EQ(options.seconds, c.seconds) << line;
    EXPECT_EQ(options.moves, c.moves) << line;
    EXPECT_EQ(options.reopens, c.reopens) << line;
  }
}

}  // namespace
}  // namespace editor_cost
