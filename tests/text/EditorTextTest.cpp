// The whole editor drawn natively with the plug-in's FreeType text on the headless back end,
// against the Windows editor's screenshots of the same states (docs/, GDI under Wine): outside
// the controls that write, the same pixels; inside them at most a sliver of the text's ink may
// differ. Prints the figures and writes the native picture beside the test (native-*.png).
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

namespace {

// With 10,000 black reference pixels in the text boxes, at most 100 pixels there may differ.
constexpr double kMostDifferingShareOfInk = 0.01;  // of the reference's black pixels in the text boxes

struct TShot {
  const char* Name;  // docs/<Name>.png
  int32_t Program;
  bool ClickInfo, PressModelButton;  // the corner's "i" opens the panel; the held button its list
};
const TShot kShots[] = {{"editor", 0, false, false}, {"editor-info", 5, true, false}, {"editor-models", 12, false, true}};

// Reads a PNG as 0x00RRGGBB pixels row by row; a missing file or one of another size fails the
// test and answers empty, which the caller asserts against.
std::vector<uint32_t> ReadRgb(const std::string& path, int32_t width, int32_t height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::vector<png_byte> bytes(static_cast<size_t>(width) * height * 3);
  std::vector<uint32_t> pixels;
  bool read = png_image_begin_read_from_file(&image, path.c_str()) && image.width == static_cast<uint32_t>(width) &&
              image.height == static_cast<uint32_t>(height);
  // Set between the two read calls so libpng converts whatever the file holds to packed 8-bit RGB.
  image.format = PNG_FORMAT_RGB;
  read = read && png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr);
  if (!read) {
    ADD_FAILURE() << "cannot read " << path << " as a " << width << "x" << height << " picture: " << image.message;
    return pixels;
  }
  for (size_t i = 0; i < bytes.size(); i += 3) pixels.push_back(bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2]);
  return pixels;
}

class EditorTextTest : public OpenEditorTest, public ::testing::WithParamInterface<TShot> {
 protected:
  // A pixel counts as text inside any visible text, label, button or list control, checked against
  // every control for each pixel.
  bool InTextBox(int32_t x, int32_t y) const {
    for (TControl* c : window->Controls())
      if ((dynamic_cast<TGraphicText*>(c) || dynamic_cast<TGraphicLabel*>(c) || dynamic_cast<TGraphicButton*>(c) ||
           dynamic_cast<TGraphicList*>(c)) &&
          c->Visible() && x >= c->Left() && x < c->Left() + c->Width() && y >= c->Top() && y < c->Top() + c->Height())
        return true;
    return false;
  }
};

TEST_P(EditorTextTest, MatchesTheWindowsEditorOutsideTextAndNearlyInside) {
  const TShot& shot = GetParam();
  // Switches to the shot's program before the editor opens, so its first painting shows that
  // state.
  Dispatch(effSetProgram, 0, nullptr, 0.0f, shot.Program);
  OpenEditor();
  if (shot.ClickInfo) {
    Screen().MouseDown(TMouseButton::Left, {}, 520, 10);
    Screen().MouseUp(TMouseButton::Left, {}, 520, 10);
  }
  const TGraphicButton& model = window->ModelSelector();
  if (shot.PressModelButton)
    Screen().MouseDown(TMouseButton::Left, {}, model.Left() + model.Width() / 2, model.Top() + model.Height() / 2);
  // Delivers what the clicks posted, then marks the whole window dirty and paints, so every pixel
  // compared is freshly drawn.
  Screen().DeliverPosted();
  window->Canvas().AddDirtyRect({0, 0, window->Width(), window->Height()}, false);
  window->Update();

  const int32_t width = window->Width(), height = window->Height();
  const std::vector<uint32_t> reference = ReadRgb(std::string(KESTRUM_DOCS) + "/" + shot.Name + ".png", width, height);
  ASSERT_FALSE(reference.empty());
  std::vector<uint32_t> native(reference.size());
  int64_t differing[2] = {0, 0}, ink = 0;  // [outside text, inside]
  int32_t largest[2] = {0, 0};
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const size_t i = static_cast<size_t>(y) * width + x;
      // The native pixel's top byte is dropped to compare 0x00RRGGBB with the reference.
      native[i] = Screen().Screen().GetBits()[i] & 0xFFFFFF;
      const bool text = InTextBox(x, y);
      // The inside share's denominator: only pure black reference pixels within text boxes count
      // as ink.
      ink += text && reference[i] == 0;
      int32_t difference = 0;
      // The largest of the three channel differences: 0x102030 against 0x102A30 gives 10.
      for (int shift = 0; shift < 24; shift += 8)
        difference = std::max(difference, std::abs(static_cast<int32_t>((native[i] >> shift & 0xFF) - (reference[i] >> shift & 0xFF))));
      // The bool indexes the counters: 0 outside text, 1 inside.
      differing[text] += difference != 0;
      largest[text] = std::max(largest[text], difference);
    }
  // At least 1, so a reference without ink gives no division by zero; the ink expectation below
  // then fails on its own.
  const double share = static_cast<double>(differing[1]) / static_cast<double>(std::max<int64_t>(ink, 1));
  std::printf("%-13s (%s) outside text %lld pixels differ (largest channel difference %d); in the text boxes "
              "%lld of %lld ink pixels (%.2f %%, largest %d)\n",
              shot.Name, SoftwareTextEngine().FaceOf(model.Font()).c_str(), static_cast<long long>(differing[0]),
              largest[0], static_cast<long long>(differing[1]), static_cast<long long>(ink), 100 * share, largest[1]);
  // Written before the expectations, so a failing shot leaves its picture too.
  kestrum::host::WritePng(std::string("native-") + shot.Name + ".png", width, height, native);
  EXPECT_EQ(differing[0], 0) << "pixels outside the text differ from the Windows editor's";
  EXPECT_GT(ink, 100) << "the reference shows almost no text";
  EXPECT_LE(share, kMostDifferingShareOfInk) << "the text strays from GDI's";
}

// gtest allows only letters, digits and underscores in parameter names, so editor-info becomes
// editor_info.
INSTANTIATE_TEST_SUITE_P(Screenshots, EditorTextTest, ::testing::ValuesIn(kShots), [](const auto& info) {
  std::string name = info.param.Name;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
});

}  // namespace
