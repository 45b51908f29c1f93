# Source lists, one per layer. Add new files here.

set(KESTRUM_CORE_SOURCES
  common/MultiReadLock.cpp
  common/TimeOfDay.cpp
  common/GraphicNotifyHost.cpp
  params/Standalone.cpp
  params/ValueFormat.cpp
  params/ValueLaws.cpp
  frame/DAudioEffect.cpp
  frame/DAudioEffectX.cpp
  frame/VSTWrapper.cpp
  core/PluginCore.cpp
  core/ProgramStore.cpp
  frame/PluginEntry.cpp
  params/VSTParameterHost.cpp
  effect/EffParams.cpp
  effect/EffDataModule.cpp
  effect/DataModuleFactories.cpp
  effect/FactoryBank.cpp
  effect/ProcessDriver.cpp
  dsp/Channel.cpp
  dsp/SaturationLoop.cpp
  dsp/Ardentwerker.cpp
  dsp/SaturationModels.cpp
  dsp/HalfBandFilter.cpp
  dsp/FloorReducer.cpp
  gui/LinearBitmap.cpp
  gui/BmpDecoder.cpp
  gui/JpegDecoder.cpp
  gui/Picture.cpp
  gui/GraphicContainer.cpp
  gui/StaticMemoryManager.cpp
  gui/Control.cpp
  gui/Form.cpp
  gui/RectNodePool.cpp
  gui/GraphicCanvas.cpp
  gui/GraphicElement.cpp
  gui/VSTParameterSource.cpp
  gui/BevelFace.cpp
  gui/GraphicKnob.cpp
  gui/GraphicButton.cpp
  gui/GraphicList.cpp
  gui/GraphicLabel.cpp
  gui/GraphicText.cpp
  gui/GraphicImage.cpp
  editor/EditorLayout.cpp
  editor/FrmEditor.cpp
)

# The platform back ends (gui/Platform.h says what each gives the toolkit), one table: every
# file that differs between platforms is listed here and nowhere else, and CMakeLists.txt's
# "Platform back ends" block alone decides which program links which.
#
#   back end          view, world                          surface, text           system services
#   Win32 (Windows)   PlatformWin32                        GdiCanvasWin32, LinearBitmapWin32   message box, locale
#   X11 (Linux .so)   PlatformX11, DisplayX11, MouseInput  SoftwareCanvas + FreeType text      stderr, locale
#   headless (tests)  tests/support/FormHeadless           SoftwareCanvas + stand-in blocks
#   none (fuzzing)    PlatformNone (refuses a window)      SoftwareCanvas + stand-in blocks
#
# Windows has one back end, so its files go into the core.
set(KESTRUM_WIN32_SOURCES
  frame/MessageBoxWin32.cpp
  common/LocaleWin32.cpp
  gui/LinearBitmapWin32.cpp
  gui/GdiCanvasWin32.cpp
  gui/PlatformWin32.cpp
)
# What every Linux back end shares, in the core natively: the software surface on memory pixels,
# messages on standard error, the locale.
set(KESTRUM_POSIX_SOURCES
  frame/MessageBoxPosix.cpp
  common/LocalePosix.cpp
  gui/LinearBitmapPosix.cpp
  gui/SoftwareCanvas.cpp
  gui/SoftwareText.cpp
)
# The Linux views and text engines, each an object library a program links one of.
set(KESTRUM_X11_VIEW_SOURCES
  gui/PlatformX11.cpp
  gui/DisplayX11.cpp
  gui/MouseInputX11.cpp
)
set(KESTRUM_NO_VIEW_SOURCES
  gui/PlatformNone.cpp
)
set(KESTRUM_HEADLESS_VIEW_SOURCES
  tests/support/FormHeadless.cpp
)
set(KESTRUM_FREETYPE_TEXT_SOURCES
  gui/SoftwareTextFreeType.cpp
)
set(KESTRUM_STAND_IN_TEXT_SOURCES
  gui/SoftwareTextStandIn.cpp
)

# The library entry (main) lives only in the plug-in binary, never in the core that tests link.
set(KESTRUM_ENTRY_SOURCES
  frame/PluginMain.cpp
)

# The skin pictures, embedded in the core at build time (cmake/EmbedFiles.cmake); written by
# skin/generate-skin.py, which is run by hand.
set(KESTRUM_SKIN_FILES
  skin/KnobImage.bmp
  skin/KnobImageAlpha.bmp
  skin/GoldKnob.jpg
  skin/GreenKnob.jpg
  skin/RedKnob.jpg
  skin/SmallKnobAlpha.jpg
  skin/GUIBack.jpg
  skin/CPRBack.jpg
)
