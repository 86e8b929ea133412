#pragma once
// Windows inside the screen they are on. A window made for a larger screen (or grown by what it holds) would reach
// past the screen's edges, where its title bar, buttons and status bar cannot be reached.
class QWidget;

// A window larger than the screen's room, its frame included, becomes smaller, though not below what its layout
// needs (a window of a fixed size keeps it fixed at the smaller size); a window that reaches past an edge is moved
// back inside.
void KeepInsideScreen(QWidget& window);
