// The whole editor drawn natively with the plug-in's FreeType text, on the headless back end,
// against the Windows editor's screenshots of the same states (docs/: GDI under Wine). Outside
// the controls that write text the pixels must be the same; inside them the text may differ
// by a few pixels. Prints the figures and writes the native rendering and a map of the
// differences (red: outside text, yellow: inside) beside the test, to look at.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gui/GraphicButton.h"
#include "gui/GraphicLabel.h"
#include "gui/GraphicList.h"
#include "gui/GraphicText.h"
#include "gui/SoftwareText.h"
#include "host/PngFile.h"
#include "tests/editor/OpenEditor.h"
#include "tests/text/TextTestPaths.h"

namespace {

// How far the text may stray from GDI's: the share of the reference's ink pixels (black, in
// the boxes of the controls that write) whose pixel differs.
constexpr double kMostDifferingShareOfInk = 0.01;

struct TShot {
  const char* Name;  // docs/<Name>.png
  int32_t Program;
  std::vector<TPoint> Clicks;
  bool PressModelButton;  // held, so its list stays open
};

const TShot kShots[] = {
    {"editor", 0, {}, false},
    {"editor-info", 5, {{520, 10}}, false},  // the corner's "i" opens the information panel
    {"editor-models", 12, {}, true},
};

struct TImage {
  int32_t Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;  // 0x00RRGGBB, rows from the top
};

TImage ReadPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  TImage read;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << "cannot read " << path << ": " << image.message;
    return read;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
    ADD_FAILURE() << "cannot decode " << path << ": " << image.message;
    return read;
  }
  read.Width = static_cast<int32_t>(image.width);
  read.Height = static_cast<int32_t>(image.height);
  for (size_t i = 0; i + 2 < bytes.size(); i += 3) read.Pixels.push_back(bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2]);
  return read;
}

int32_t ChannelDifference(uint32_t a, uint32_t b) {
  int32_t largest = 0;
  for (int shift = 0; shift < 24; shift += 8)
    largest = std::max(largest, std::abs(static_cast<int32_t>((a >> shift) & 0xFF) - static_cast<int32_t>((b >> shift) & 0xFF)));
  return largest;
}

class EditorTextTest : public OpenEditorTest, public ::testing::WithParamInterface<TShot> {
 protected:
  // Whether (x, y) lies in a visible control that writes text (readouts, the label, the
  // buttons' faces, the open list).
  bool InTextBox(int32_t x, int32_t y) const {
    for (TControl* control : window->Controls()) {
      const bool writes = dynamic_cast<TGraphicText*>(control) || dynamic_cast<TGraphicLabel*>(control) ||
                          dynamic_cast<TGraphicButton*>(control) || dynamic_cast<TGraphicList*>(control);
      if (writes && control->Visible() && x >= control->Left() && x < control->Left() + control->Width() &&
          y >= control->Top() && y < control->Top() + control->Height())
        return true;
    }
    return false;
  }
};

TEST_P(EditorTextTest, MatchesTheWindowsEditorOutsideTextAndNearlyInside) {
  const TShot& shot = GetParam();
  Dispatch(effSetProgram, 0, nullptr, 0.0f, shot.Program);
  OpenEditor();
  for (const TPoint& click : shot.Clicks) {
    Screen().MouseDown(TMouseButton::Left, {}, click.X, click.Y);
    Screen().MouseUp(TMouseButton::Left, {}, click.X, click.Y);
  }
  if (shot.PressModelButton) {
    const TControl& button = window->ModelSelector();
    Screen().MouseDown(TMouseButton::Left, {}, button.Left() + button.Width() / 2, button.Top() + button.Height() / 2);
  }
  Screen().DeliverPosted();
  window->Canvas().AddDirtyRect({0, 0, window->Width() - 1, window->Height() - 1}, false);
  window->Update();

  const TImage reference = ReadPng(TextTestPaths::Docs + "/" + shot.Name + ".png");
  TLinearBitmap& screen = Screen().Screen();
  ASSERT_EQ(reference.Width, screen.Width());
  ASSERT_EQ(reference.Height, screen.Height());
  std::vector<uint32_t> native(reference.Pixels.size()), differences(reference.Pixels.size());
  int64_t outside = 0, inside = 0, ink = 0;
  int32_t largestOutside = 0, largestInside = 0;
  for (int32_t y = 0; y < reference.Height; ++y)
    for (int32_t x = 0; x < reference.Width; ++x) {
      const size_t i = static_cast<size_t>(y) * reference.Width + x;
      native[i] = screen.GetBits()[i] & 0xFFFFFF;
      const uint32_t want = reference.Pixels[i];
      const bool text = InTextBox(x, y);
      ink += text && want == 0;
      const int32_t difference = ChannelDifference(native[i], want);
      differences[i] = difference == 0 ? (want >> 2 & 0x3F3F3F) : text ? 0xFFFF00 : 0xFF0000;
      if (difference == 0) continue;
      (text ? inside : outside) += 1;
      (text ? largestInside : largestOutside) = std::max(text ? largestInside : largestOutside, difference);
    }
  const TFont& font = window->ModelSelector().Font();
  std::printf("%-14s text in %s\n", shot.Name, SoftwareTextEngine().FaceOf(font).c_str());
  const double share = static_cast<double>(inside) / static_cast<double>(std::max<int64_t>(ink, 1));
  std::printf("%-14s outside text: %lld pixels differ (largest channel difference %d); in the text boxes: %lld of "
              "%lld ink pixels differ (%.2f %%, largest channel difference %d)\n",
              shot.Name, static_cast<long long>(outside), largestOutside, static_cast<long long>(inside),
              static_cast<long long>(ink), 100.0 * share, largestInside);
  kestrum::host::WritePng(TextTestPaths::Output + "/native-" + shot.Name + ".png", reference.Width, reference.Height, native);
  kestrum::host::WritePng(TextTestPaths::Output + "/differences-" + shot.Name + ".png", reference.Width,
                          reference.Height, differences);
  EXPECT_EQ(outside, 0) << "pixels outside the text differ from the Windows editor's";
  EXPECT_GT(ink, 100) << "the reference shows almost no text";
  EXPECT_LE(share, kMostDifferingShareOfInk) << "the text strays from GDI's";
}

INSTANTIATE_TEST_SUITE_P(Screenshots, EditorTextTest, ::testing::ValuesIn(kShots),
                         [](const ::testing::TestParamInfo<TShot>& info) {
                           std::string name = info.param.Name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
