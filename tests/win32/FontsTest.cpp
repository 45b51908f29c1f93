// The editor's two faces must be the real ones: without them Wine silently substitutes another
// face and the editor draws boxes where the popup's arrows should be.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "gui/BitmapCanvas.h"
#include "gui/LinearBitmap.h"

namespace {

std::string FaceSelectedFor(const TFont& font) {
  TLinearBitmap bitmap(16, 16);
  bitmap.Canvas().SetFont(font);
  bitmap.Canvas().TextExtent("x");  // the surface selects its font before it measures
  char face[LF_FACESIZE] = {};
  GetTextFaceA(static_cast<HDC>(bitmap.Canvas().Handle()), LF_FACESIZE, face);
  return face;
}

TEST(FontsTest, TheEditorsFacesResolveToThemselves) {
  TFont tahoma;
  tahoma.Name = "Tahoma";
  tahoma.Height = -11;
  tahoma.Bold = true;
  EXPECT_EQ(FaceSelectedFor(tahoma), "Tahoma") << "install fonts-wine (scripts/setup)";
  TFont marlett;
  marlett.Name = "Marlett";
  EXPECT_EQ(FaceSelectedFor(marlett), "Marlett") << "install fonts-wine (scripts/setup)";
}

}  // namespace
