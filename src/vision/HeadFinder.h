#pragma once
// Finds the head in a photo and suggests the marking a user would drag: from the crown
// (top of the hair) down to the chin. Pure pixel work: no widget, no file, no network;
// the face models are built into the program and read from memory.
#include <QImage>
#include <atomic>
#include <optional>

namespace kadrio::vision {

struct HeadSuggestion {
  // In the picture's own pixels (0,0 at the top-left corner of the top-left pixel).
  double crownX = 0;  // the crown point: where the drag starts
  double crownY = 0;
  double chinY = 0;   // the chin row: where the drag ends (the drag is vertical)
};

// The largest face's crown and chin, or nothing when no face is found. Any picture size
// from 1 x 1 up and any QImage format is accepted. Safe to call from any thread and from
// several threads at once. When `cancel` is given and becomes true, returns nothing as
// soon as it can.
std::optional<HeadSuggestion> FindHead(const QImage& picture,
                                       const std::atomic<bool>* cancel = nullptr);

}  // namespace kadrio::vision
