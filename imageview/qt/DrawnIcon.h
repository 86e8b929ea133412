#pragma once
// The tool-bar pictures, drawn from short stroke lists on a 16 x 16 grid:
//   l x y x y ...   open line        p x y x y ...   closed outline    f x y x y ...   filled shape
//   r x y w h       rectangle        e x y rx ry     ellipse           E x y rx ry     filled ellipse
//   t TEXT          bold text        c #rrggbb       colour of what follows
// Commands are separated by ';'. An empty list gives no picture.
#include <QIcon>

#include <string_view>

QIcon DrawnIcon(std::string_view strokes);
