// The FreeType text engine (SoftwareTextFreeType.cpp), which SoftwareTextEngine() answers in
// the plug-in. Made apart with other folders for Wine's fonts, so a tool or test can see what
// it draws where those fonts are missing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gui/SoftwareText.h"

// Looks for fonts through fontconfig, then among the .ttf files of fontFolders (in order), then
// takes the face fontconfig offers instead.
std::unique_ptr<TSoftwareText> CreateFreeTypeText(std::vector<std::string> fontFolders);
