// The editor window's client size: the host is told it (effEditGetRect) and sizes its window
// to it, and the editor's layout fills it.
#pragma once

#include <cstdint>

constexpr int32_t kEditorWidth = 530;
constexpr int32_t kEditorHeight = 340;
