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

# Windows-only pieces of the core (message box).
set(KESTRUM_WIN32_SOURCES
  frame/MessageBoxWin32.cpp
  common/LocaleWin32.cpp
  gui/LinearBitmapWin32.cpp
  gui/GdiCanvasWin32.cpp
  gui/PlatformWin32.cpp
)

# Linux stand-ins for the Windows-only pieces.
set(KESTRUM_POSIX_SOURCES
  frame/MessageBoxPosix.cpp
  common/LocalePosix.cpp
  gui/LinearBitmapPosix.cpp
  gui/SoftwareCanvas.cpp
  gui/SoftwareText.cpp
)

# The Linux plug-in's form back end: a child of the host's X11 window with an event thread of its
# own. Kept out of kestrum_core so that the native tests link their headless back end
# (tests/support) instead.
set(KESTRUM_X11_FORM_SOURCES
  gui/PlatformX11.cpp
  gui/DisplayX11.cpp
  gui/MouseInputX11.cpp
)

# The fuzz targets' form back end: a form asked for is refused (they never have a display).
set(KESTRUM_POSIX_FORM_SOURCES
  gui/PlatformNone.cpp
)

# The Linux plug-in's text engine: FreeType glyphs from fontconfig's faces. Kept out of
# kestrum_core, as the form back end is, so that the native unit tests link the stand-in blocks
# (KESTRUM_STAND_IN_TEXT_SOURCES) whose fixed metrics their layouts check.
set(KESTRUM_POSIX_TEXT_SOURCES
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
