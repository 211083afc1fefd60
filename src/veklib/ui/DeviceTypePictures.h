#pragma once
// The 16 x 16 pictures of the device kinds a position can carry, as the device group
// display shows them: 1 diode, 2 IGBT, 3 MOSFET (the order's device kind). Any other
// index has no picture and gives a null pixmap.

#include <QPixmap>

namespace prx::veklib::ui {

inline constexpr int kDeviceTypePictureSize = 16;

QPixmap DeviceTypePicture(int picture_index);

} // namespace prx::veklib::ui
