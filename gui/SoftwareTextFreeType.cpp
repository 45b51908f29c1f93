// The plug-in's text engine: FreeType glyphs from the faces fontconfig (or Wine's font folder)
// offers, placed and rendered as GDI places and renders them under Wine, so the native editor
// shows what the Windows one shows:
// - the size: a negative height is the em in pixels, a positive one the cell, found through the
//   face's VDMX table when it has a group for a character set, else its Windows ascent and
//   descent (the largest em whose cell does not exceed the height);
// - the cell: ascent and descent from that VDMX row, else the Windows ascent and descent scaled
//   to the em; the baseline lies the ascent below the cell's top;
// - the glyphs: bi-level and hinted (FT_LOAD_TARGET_MONO, FT_RENDER_MODE_MONO: GDI's text at
//   these sizes has no grey pixels), cut to the cell, bytes in the Windows code page;
// - the advances: GDI measures a string with the glyphs hinted for grey output but moves the pen
//   by the bi-level glyphs' own widths, so a measured width can differ from the drawn one by a
//   pixel or two; centred text lands where it lands in the Windows editor only if we do alike.
// Faces and rendered glyphs are kept per font while the library is loaded, under one mutex (the
// editors of several hosts' UI threads, or fallback threads, may paint at once), so a repaint
// renders nothing again.
// fontconfig is asked through a configuration of our own, never the process's default one:
// hosts use fontconfig themselves, and the default configuration (which only FcFini could free,
// under the host's feet) would stay behind each time the plug-in is unloaded. Ours, the faces
// and FreeType go with the engine as the library unloads.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include <fontconfig/fontconfig.h>

#include <dirent.h>

#include <algorithm>
#include <iterator>
#include <array>
#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/SoftwareTextFreeType.h"

namespace {

// Where Wine's own fonts (Tahoma, Marlett) live, which fontconfig may not scan: Debian's
// fonts-wine, then WineHQ's packages.
const char* const kWineFontFolders[] = {"/usr/share/wine/fonts", "/opt/wine-stable/share/wine/fonts",
                                        "/opt/wine-staging/share/wine/fonts"};

// Marlett's arrows as its outlines draw them, in em units (x right, y up from the baseline),
// for the triangles drawn when Marlett is not installed.
struct TTriangle {
  double BaseY, ApexY;  // the base spans kBaseLeft..kBaseRight, the apex is at kApexX
};
constexpr double kBaseLeft = 320.0 / 2048, kBaseRight = 1600.0 / 2048, kApexX = 960.0 / 2048;
constexpr TTriangle kUpArrow = {768.0 / 2048, 1408.0 / 2048};    // Marlett "5"
constexpr TTriangle kDownArrow = {1282.0 / 2048, 642.0 / 2048};  // Marlett "6"

// What TextOutA's ANSI code page (1252) makes of the bytes 0x80..0x9F; the rest are Latin-1.
constexpr std::array<uint16_t, 32> kCodePage1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

uint32_t CodePoint(unsigned char c) { return c >= 0x80 && c < 0xA0 ? kCodePage1252High[c - 0x80] : c; }

char LowerChar(char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

// Font names compare as GDI compares them: without regard to case.
int CompareNames(const std::string& a, const std::string& b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (LowerChar(a[i]) != LowerChar(b[i])) return LowerChar(a[i]) < LowerChar(b[i]) ? -1 : 1;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}
bool SameName(const std::string& a, const std::string& b) { return CompareNames(a, b) == 0; }

bool IsSymbolFont(const std::string& name) { return SameName(name, "Marlett"); }

// One face per name and weight; one size of it per height. The colour plays no part, and
// looking a font up allocates nothing.
struct TSameFace {
  bool operator()(const TFont& a, const TFont& b) const {
    const int names = CompareNames(a.Name, b.Name);
    return names != 0 ? names < 0 : a.Bold < b.Bold;
  }
};
struct TSameSize {
  bool operator()(const TFont& a, const TFont& b) const {
    return TSameFace()(a, b) || (!TSameFace()(b, a) && a.Height < b.Height);
  }
};

uint16_t Word(const FT_Byte* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
int16_t SignedWord(const FT_Byte* p) { return static_cast<int16_t>(Word(p)); }

// One glyph as rendered for a sized face: the pen's step when measured and when drawn, and the
// ink, whose top-left lies (Left, -Top) from the pen on the baseline.
struct TGlyph {
  bool Loaded = false;
  int32_t MeasuredAdvance = 0, Advance = 0;
  int32_t Left = 0, Top = 0, Width = 0, Rows = 0;
  size_t Offset = 0;  // into TSizedFace::Ink, Width * Rows bytes, 1 for ink
};

// A face at the size one TFont asks for: its cell and the glyphs rendered so far. Without a
// face (Marlett not installed) it draws Marlett's arrows as triangles.
struct TSizedFace {
  FT_Face Face = nullptr;
  bool Symbol = false;  // characters are looked up in the symbol range (U+F000 + byte)
  int32_t Pixels = 0;   // the em in pixels
  int32_t Ascent = 0, Descent = 0;
  std::array<TGlyph, 256> Glyphs;
  std::vector<uint8_t> Ink;

  ~TSizedFace() {
    if (Face) FT_Done_Face(Face);
  }
};

// Where a (name, bold) font comes from, found once.
struct TFaceSource {
  std::string Path;  // empty: none (the stand-in, or triangles for Marlett)
  int32_t Index = 0;
  std::string Description;
};

class TFreeTypeText final : public TSoftwareText {
 public:
  explicit TFreeTypeText(std::vector<std::string> fontFolders) : FFontFolders(std::move(fontFolders)) {}
  ~TFreeTypeText() override {
    std::lock_guard<std::mutex> guard(FMutex);
    FSized.clear();
    if (FLibrary) FT_Done_FreeType(FLibrary);
    if (FConfig) FcConfigDestroy(FConfig);
  }

  TTextSize Measure(const TFont& font, const std::string& text) override {
    std::lock_guard<std::mutex> guard(FMutex);
    TSizedFace* sized = Sized(font);
    if (!sized) return FStandIn.Measure(font, text);
    int32_t width = 0;
    for (const char c : text) width += Glyph(*sized, static_cast<unsigned char>(c)).MeasuredAdvance;
    return {width, sized->Ascent + sized->Descent};
  }

  void Draw(const TFont& font, const std::string& text, int64_t x, int64_t y, const TTextTarget& target) override {
    std::lock_guard<std::mutex> guard(FMutex);
    TSizedFace* sized = Sized(font);
    if (!sized) return FStandIn.Draw(font, text, x, y, target);
    const TPixel pixel = PixelOf(font.Color);
    const int64_t baseline = y + sized->Ascent;
    for (const char c : text) {
      const TGlyph& glyph = Glyph(*sized, static_cast<unsigned char>(c));
      const uint8_t* ink = sized->Ink.data() + glyph.Offset;
      for (int32_t row = 0; row < glyph.Rows; ++row)
        for (int32_t column = 0; column < glyph.Width; ++column)
          if (ink[row * glyph.Width + column]) target.Set(x + glyph.Left + column, baseline - glyph.Top + row, pixel);
      x += glyph.Advance;
    }
  }

  std::string FaceOf(const TFont& font) override {
    std::lock_guard<std::mutex> guard(FMutex);
    const TFaceSource* source = Source(font);
    if (!source) return FStandIn.FaceOf(font);
    return source->Description;
  }

 private:
  // Null when the font cannot be had: the stand-in writes it (the reason was told once).
  TSizedFace* Sized(const TFont& font) {
    const auto found = FSized.find(font);
    if (found != FSized.end()) return found->second.get();
    std::unique_ptr<TSizedFace> sized;
    if (const TFaceSource* source = Source(font)) sized = Open(*source, font);
    TSizedFace* result = sized.get();
    FSized.emplace(font, std::move(sized));
    return result;
  }

  std::unique_ptr<TSizedFace> Open(const TFaceSource& source, const TFont& font) {
    auto sized = std::make_unique<TSizedFace>();
    if (source.Path.empty()) {
      // Marlett's arrows without Marlett: its cell is the em, ascent only.
      sized->Pixels = font.Height < 0 ? -font.Height : font.Height > 0 ? font.Height : 16;
      sized->Ascent = sized->Pixels;
      return sized;
    }
    FT_Error error = FT_New_Face(FLibrary, source.Path.c_str(), source.Index, &sized->Face);
    if (error) {
      sized->Face = nullptr;
      return Refuse(font, "FreeType cannot open " + source.Path + " (error " + std::to_string(error) + ")");
    }
    FT_Face face = sized->Face;
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0)
      sized->Symbol = FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const int32_t height = font.Height == 0 ? 16 : font.Height;
    int32_t winAscent = face->ascender, winDescent = -face->descender;
    if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
      winAscent = os2->usWinAscent;
      winDescent = std::abs(static_cast<int16_t>(os2->usWinDescent));  // some fonts store it signed
    }
    const std::optional<TVdmxRow> vdmx = Vdmx(face, height);
    if (vdmx) {
      sized->Pixels = vdmx->Pixels;
    } else if (height < 0) {
      sized->Pixels = -height;
    } else {
      const FT_Long units = std::max(1, winAscent + winDescent);
      sized->Pixels = static_cast<int32_t>(FT_MulDiv(face->units_per_EM, height, units));
      if (sized->Pixels > 1 && FT_MulDiv(units, sized->Pixels, face->units_per_EM) > height) --sized->Pixels;
      sized->Pixels = std::max(sized->Pixels, 1);
    }
    error = FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(sized->Pixels));
    if (error) return Refuse(font, source.Description + " has no size of " + std::to_string(sized->Pixels) + " pixels");
    if (vdmx) {
      sized->Ascent = vdmx->Ascent;
      sized->Descent = vdmx->Descent;
    } else {
      const FT_Fixed emScale = FT_MulDiv(sized->Pixels, 1 << 16, face->units_per_EM);
      sized->Ascent = static_cast<int32_t>(FT_MulFix(winAscent, emScale));
      sized->Descent = static_cast<int32_t>(FT_MulFix(winDescent, emScale));
    }
    return sized;
  }

  struct TVdmxRow {
    int32_t Pixels, Ascent, Descent;
  };

  // The face's own word on whole-pixel ascents and descents (its VDMX table, the group for
  // square pixels): for a negative height the row of that em size, for a positive one the row
  // whose cell is the height, else the last one whose cell is smaller. None when the face has no
  // table or no such row. Groups for no character set (charset 0) count for nothing, as for GDI
  // (fonts-wine's Tahoma has only such a group).
  static std::optional<TVdmxRow> Vdmx(FT_Face face, int32_t height) {
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(face, TTAG_VDMX, 0, nullptr, &length) != 0 || length < 6) return std::nullopt;
    std::vector<FT_Byte> table(length);
    if (FT_Load_Sfnt_Table(face, TTAG_VDMX, 0, table.data(), &length) != 0) return std::nullopt;
    const FT_Byte* const bytes = table.data();
    const auto fits = [length](size_t offset, size_t size) { return offset + size <= length; };
    const uint16_t ratios = Word(bytes + 4);
    if (!fits(6, ratios * 6u)) return std::nullopt;
    std::optional<size_t> group;
    for (uint16_t i = 0; i < ratios && !group; ++i) {
      const FT_Byte* ratio = bytes + 6 + i * 4;  // charset, x, y start, y end
      if (ratio[0] == 0) continue;
      const bool any = ratio[1] == 0 && ratio[2] == 0 && ratio[3] == 0;
      if (any || (ratio[1] == 1 && ratio[2] <= 1 && ratio[3] >= 1)) group = Word(bytes + 6 + ratios * 4 + i * 2);
    }
    if (!group || !fits(*group, 4)) return std::nullopt;
    const uint16_t records = Word(bytes + *group);
    const int32_t first = bytes[*group + 2], last = bytes[*group + 3];
    if (!fits(*group + 4, records * 6u)) return std::nullopt;
    const auto row = [&](uint16_t i) {
      const FT_Byte* p = bytes + *group + 4 + i * 6;
      return TVdmxRow{Word(p), SignedWord(p + 2), -SignedWord(p + 4)};
    };
    std::optional<TVdmxRow> answer;
    if (height < 0) {
      if (-height < first || -height > last) return std::nullopt;
      for (uint16_t i = 0; i < records && row(i).Pixels <= -height; ++i)
        if (row(i).Pixels == -height) answer = row(i);
    } else {
      for (uint16_t i = 0; i < records && !answer; ++i) {
        const int32_t cell = row(i).Ascent + row(i).Descent;
        if (cell == height) answer = row(i);
        else if (cell > height && i > 0) answer = row(i - 1);
        else if (cell > height) break;
      }
    }
    return answer;
  }

  const TGlyph& Glyph(TSizedFace& sized, unsigned char c) {
    TGlyph& glyph = sized.Glyphs[c];
    if (glyph.Loaded) return glyph;
    glyph.Loaded = true;
    if (!sized.Face) {
      RenderArrow(sized, glyph, c);
      return glyph;
    }
    FT_Face face = sized.Face;
    FT_UInt index = FT_Get_Char_Index(face, sized.Symbol ? 0xF000 | c : CodePoint(c));
    if (index == 0 && sized.Symbol) index = FT_Get_Char_Index(face, c);  // old symbol fonts map the bytes as they are
    // The flags GDI's rasteriser under Wine gives FreeType: for measuring, the outline hinted for
    // grey output; for drawing, hinted for bi-level output (the bytecode hinter where the face
    // has instructions, else FreeType's auto-hinter). Advances are rounded up to whole pixels.
    const FT_Int32 common = FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH;
    if (FT_Load_Glyph(face, index, common | FT_LOAD_NO_BITMAP) != 0) return glyph;  // no room, as an empty glyph
    glyph.MeasuredAdvance = static_cast<int32_t>((face->glyph->metrics.horiAdvance + 63) >> 6);
    if (FT_Load_Glyph(face, index, common | FT_LOAD_TARGET_MONO) != 0) return glyph;
    glyph.Advance = static_cast<int32_t>((face->glyph->metrics.horiAdvance + 63) >> 6);
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0) return glyph;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // Ink beyond the cell is cut off, as GDI cuts glyphs that overreach the font's ascent and descent.
    const int32_t top = std::min<int32_t>(slot->bitmap_top, sized.Ascent);
    const int32_t bottom = std::max<int32_t>(slot->bitmap_top - static_cast<int32_t>(bitmap.rows), -sized.Descent);
    glyph.Left = slot->bitmap_left;
    glyph.Top = top;
    glyph.Width = static_cast<int32_t>(bitmap.width);
    glyph.Rows = std::max(0, top - bottom);
    glyph.Offset = sized.Ink.size();
    sized.Ink.resize(glyph.Offset + static_cast<size_t>(glyph.Width) * glyph.Rows);
    uint8_t* ink = sized.Ink.data() + glyph.Offset;
    const int32_t skipped = slot->bitmap_top - top;
    for (int32_t row = 0; row < glyph.Rows; ++row) {
      const unsigned char* source = bitmap.buffer + static_cast<ptrdiff_t>(row + skipped) * bitmap.pitch;
      for (int32_t column = 0; column < glyph.Width; ++column)
        ink[row * glyph.Width + column] = (source[column / 8] >> (7 - column % 8)) & 1;
    }
    return glyph;
  }

  // Marlett's "5" and "6" without Marlett: the triangles its outlines draw, the pixels whose
  // centres they cover; every other character an empty em.
  static void RenderArrow(TSizedFace& sized, TGlyph& glyph, unsigned char c) {
    const int32_t em = sized.Pixels;
    glyph.MeasuredAdvance = glyph.Advance = em;
    if (c != '5' && c != '6') return;
    const TTriangle& shape = c == '5' ? kUpArrow : kDownArrow;
    glyph.Left = 0;
    glyph.Top = em;
    glyph.Width = em;
    glyph.Rows = em;
    glyph.Offset = sized.Ink.size();
    sized.Ink.resize(glyph.Offset + static_cast<size_t>(em) * em);
    uint8_t* ink = sized.Ink.data() + glyph.Offset;
    for (int32_t row = 0; row < em; ++row) {
      const double y = (em - row - 0.5) / em;  // the pixel centre's height above the baseline, in ems
      const double along = (y - shape.BaseY) / (shape.ApexY - shape.BaseY);  // 0 at the base, 1 at the apex
      if (along < 0 || along > 1) continue;
      const double left = kBaseLeft + along * (kApexX - kBaseLeft), right = kBaseRight - along * (kBaseRight - kApexX);
      for (int32_t column = 0; column < em; ++column) {
        const double x = (column + 0.5) / em;
        ink[row * em + column] = x >= left && x <= right;
      }
    }
  }

  // Finds the font's file once: fontconfig's own match, then Wine's font folder, then the face
  // fontconfig offers instead (never for Marlett, whose letters stand for symbols: its arrows
  // become triangles). Null when nothing can be had.
  const TFaceSource* Source(const TFont& font) {
    const auto found = FSources.find(font);
    if (found != FSources.end()) return found->second ? &*found->second : nullptr;
    std::optional<TFaceSource>& source = FSources[font];
    if (!FLibrary && FT_Init_FreeType(&FLibrary) != 0) {
      FLibrary = nullptr;
      Tell(font, "FreeType cannot start");
      return nullptr;
    }
    if (!FConfig && !FConfigRefused) {
      FConfig = FcInitLoadConfigAndFonts();
      FConfigRefused = !FConfig;
      if (FConfigRefused) {
        std::fprintf(stderr, "Kestrum Ardentwerker: fontconfig cannot load its configuration; fonts are looked "
                             "for in Wine's font folders only\n");
        std::fflush(stderr);
      }
    }
    const std::string style = font.Bold ? "Bold" : "Regular";
    TFaceSource offered;
    const bool exact = FConfig && Match(FConfig, font, offered);
    if (exact) {
      source = offered;
    } else if (std::optional<TFaceSource> wine = FromFontFolders(font)) {
      source = wine;
    } else if (IsSymbolFont(font.Name)) {
      source = TFaceSource{"", 0, font.Name + " (not installed): drawn triangles"};
    } else if (!offered.Path.empty()) {
      source = offered;
      source->Description += ", standing in for " + font.Name + " " + style;
    } else {
      Tell(font, "neither fontconfig nor Wine's font folders have " + font.Name + " or a face to stand in for it");
    }
    return source ? &*source : nullptr;
  }

  // fontconfig's best face for the font (in offered); answers whether it is the font itself.
  static bool Match(FcConfig* config, const TFont& font, TFaceSource& offered) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(font.Name.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, font.Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    FcChar8 *file = nullptr, *family = nullptr, *style = nullptr;
    int index = 0, weight = FC_WEIGHT_REGULAR;
    bool exact = false;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
      FcPatternGetString(match, FC_FAMILY, 0, &family);
      FcPatternGetString(match, FC_STYLE, 0, &style);
      const std::string familyName = family ? reinterpret_cast<const char*>(family) : "?";
      offered = {reinterpret_cast<const char*>(file), index,
                 familyName + " " + (style ? reinterpret_cast<const char*>(style) : "") + " (" +
                     reinterpret_cast<const char*>(file) + ")"};
      for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i)
        exact = exact || SameName(reinterpret_cast<const char*>(family), font.Name);
      exact = exact && (weight >= FC_WEIGHT_BOLD) == font.Bold;
    }
    FcPatternDestroy(match);
    return exact;
  }

  // The face of the font's family and weight among the files of Wine's font folders.
  std::optional<TFaceSource> FromFontFolders(const TFont& font) {
    for (const std::string& folderPath : FFontFolders) {
      DIR* folder = opendir(folderPath.c_str());
      if (!folder) continue;
      std::vector<std::string> files;
      while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.size() > 4 && SameName(name.substr(name.size() - 4), ".ttf")) files.push_back(folderPath + "/" + name);
      }
      closedir(folder);
      std::sort(files.begin(), files.end());
      for (const std::string& path : files) {
        FT_Face face = nullptr;
        if (FT_New_Face(FLibrary, path.c_str(), 0, &face) != 0) continue;
        const bool fits = face->family_name && SameName(face->family_name, font.Name) &&
                          ((face->style_flags & FT_STYLE_FLAG_BOLD) != 0) == font.Bold;
        const std::string description = std::string(face->family_name ? face->family_name : "?") + " " +
                                        (face->style_name ? face->style_name : "") + " (" + path + ")";
        FT_Done_Face(face);
        if (fits) return TFaceSource{path, 0, description};
      }
    }
    return std::nullopt;
  }

  std::unique_ptr<TSizedFace> Refuse(const TFont& font, const std::string& why) {
    Tell(font, why);
    return nullptr;
  }

  // Once per font: which font, why, and what happens instead.
  static void Tell(const TFont& font, const std::string& why) {
    std::fprintf(stderr, "Kestrum Ardentwerker: no text font for %s%s (%s); its text is drawn as blocks\n",
                 font.Name.c_str(), font.Bold ? " Bold" : "", why.c_str());
    std::fflush(stderr);
  }

  const std::vector<std::string> FFontFolders;
  std::mutex FMutex;  // guards everything below: editors of different threads paint at once
  FT_Library FLibrary = nullptr;
  FcConfig* FConfig = nullptr;  // ours, made for the first font asked for
  bool FConfigRefused = false;  // fontconfig could not load one (said once)
  TBlockText FStandIn;
  std::map<TFont, std::optional<TFaceSource>, TSameFace> FSources;
  std::map<TFont, std::unique_ptr<TSizedFace>, TSameSize> FSized;
};

}  // namespace

std::unique_ptr<TSoftwareText> CreateFreeTypeText(std::vector<std::string> fontFolders) {
  return std::make_unique<TFreeTypeText>(std::move(fontFolders));
}

// Freed as the library unloads. Nothing of ours paints then: hosts drive their editors from
// their own threads, and a fallback thread (a host that never calls idle) is stopped before
// this goes (gui/PlatformX11.cpp).
TSoftwareText& SoftwareTextEngine() {
  static const std::unique_ptr<TFreeTypeText> engine = std::make_unique<TFreeTypeText>(
      std::vector<std::string>(std::begin(kWineFontFolders), std::end(kWineFontFolders)));
  return *engine;
}
