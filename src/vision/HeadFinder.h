#pragma once
// Finds the heads in a photo and suggests the marking a user would drag: from the crown
// (top of the hair) down to the chin. Pure pixel work: no widget, no file, no network;
// the face models are built into the program and read from memory.
#include <QImage>
#include <atomic>
#include <optional>
#include <vector>

namespace kadrio::vision {

struct HeadSuggestion {
  // In the picture's own pixels (0,0 at the top-left corner of the top-left pixel).
  double crownX = 0;  // the crown point: where the drag starts
  double crownY = 0;
  double chinY = 0;   // the chin row: where the drag ends (the drag is vertical)
  int facesFound = 1; // how many faces the picture holds, this one among them
  // What the frame is laid by, besides the marking: the chin's point on the face's axis, the
  // middle of the eyes (as the photo check finds them) and the eye line's lean in degrees
  // (above 0: its right-hand side as seen is lower).
  double chinX = 0;
  double eyesX = 0;
  double eyesY = 0;
  double rollDegrees = 0;
};

// Every face's crown and chin, the largest (tallest crown to chin) first; empty when no face
// is found. Each carries the number found. Any picture size from 1 x 1 up and any QImage
// format is accepted. Safe to call from any thread and from several threads at once. When
// `cancel` is given and becomes true, returns nothing as soon as it can.
std::vector<HeadSuggestion> FindHeads(const QImage& picture, const std::atomic<bool>* cancel = nullptr);

// The largest face's crown and chin (the first of FindHeads), or nothing when no face is found.
std::optional<HeadSuggestion> FindHead(const QImage& picture,
                                       const std::atomic<bool>* cancel = nullptr);

}  // namespace kadrio::vision
