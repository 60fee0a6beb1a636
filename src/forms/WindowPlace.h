#pragma once
// Where the main window opens. The Settings key "Main_Window" of the section "Data" turns it
// on: absent, the window opens at its designed 540 x 341 and nothing is recorded; "auto", it
// opens sized for a portrait photo; otherwise it holds the place the window had when it last
// closed, which the window records there on closing.
#include <QRect>
#include <QString>
#include <QWidget>

namespace kadrio {

inline constexpr const char* kMainWindowKey = "Main_Window";

// The client area for a portrait photo on a screen whose available area is `available`: two
// thirds of its height, four fifths as wide as high (a 3:4 photo with room to spare), centred.
QRect PortraitOpening(const QRect& available);

// Places the window as the key's value `stored` says; false (the window left as it is) when the
// value is empty, as when the key is absent.
bool PlaceFromStored(QWidget& window, const QString& stored, const QRect& available);

// The window's place as the key records it.
QString StoredPlace(const QWidget& window);

}  // namespace kadrio
