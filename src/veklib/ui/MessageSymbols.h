#pragma once
// The two pictures of the message window: the error symbol (image 0) and the
// information symbol (image 1), each 106 x 130 pixels.

#include <QPixmap>
#include <QSize>

namespace prx::veklib::ui {

enum class MessageSymbol { Error = 0, Information = 1 };

inline constexpr QSize kMessageSymbolSize(106, 130);

QPixmap MessageSymbolPicture(MessageSymbol symbol);

} // namespace prx::veklib::ui
