#pragma once
// Shared set-up of the fuzz targets: a QGuiApplication on the offscreen
// platform (the metafile reader paints with fonts) and a scratch folder.
#include <QString>
#include <cstddef>
#include <cstdint>

namespace kadrio::fuzz {

// Creates the application object once; safe to call from every target.
void InitQt();

// A folder of its own for this fuzzing process, created on first use.
QString ScratchDir();

}  // namespace kadrio::fuzz
