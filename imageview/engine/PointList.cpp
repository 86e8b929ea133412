/*
 * Implements the vertex list. Each vertex is a TiPoint owned through a unique_ptr, so a pointer
 * handed out stays valid until that vertex is removed or the list is cleared. A closed list gives
 * its first vertex a second time as the last entry through count and entry, and the walks over
 * entries (area, edges) rely on that to close the figure. Every min, max, nearest and farthest
 * lookup is one linear scan in extreme that keeps the first winner. Vertices are held in stored
 * image pixels, and storedToCanvas maps them to canvas pixels for drawing at the zoom factor.
 */
#include "imageview/engine/PointList.h"

#include "platform/Numbers.h"

#include <algorithm>
#include <cstdint>

namespace {

// Squared distances of 32-bit coordinates overflow 64 bits; 128 bits hold them exactly.
__int128 squaredDistance(const TiPoint& p, int32_t x, int32_t y)
{
    // Widening to 64 bits before subtracting keeps dx exact. For p.x = INT32_MIN and x =
    // INT32_MAX, dx is about -2^32, and its square is about 2^64, which no longer fits in int64_t.
    __int128 dx = int64_t(p.GetX()) - x;
    __int128 dy = int64_t(p.GetY()) - y;
    return dx * dx + dy * dy;
}

// A handle of a point at the edge of the 32-bit range stays there instead of wrapping around.
int32_t saturate(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

int32_t canvasToStored(int32_t canvas, double zoomFactor)
{
    // At zoom 2, canvas 5 gives 2.5, which rounds to the even neighbour 2.
    return RoundToInt32(canvas / zoomFactor);
}

int32_t storedToCanvas(int32_t stored, double zoomFactor)
{
    return RoundToInt32(stored * zoomFactor);
}

int32_t PointList::count() const
{
    int32_t n = vertexCount();
    // Three vertices in a closed list give 4 entries. An empty closed list gives 0, not a lone
    // closing entry.
    return m_closed && n > 0 ? n + 1 : n;
}

TiPoint* PointList::entry(int32_t index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    // An index equal to vertexCount() only passes the range check for a closed list, and it is the
    // closing entry, which is vertex 0 itself.
    return index < vertexCount() ? m_vertices[index].get() : m_vertices.front().get();
}

int32_t PointList::indexOf(const TiPoint* vertex) const
{
    auto it = std::find_if(m_vertices.begin(), m_vertices.end(), [&](const auto& v) { return v.get() == vertex; });
    return it == m_vertices.end() ? -1 : static_cast<int32_t>(it - m_vertices.begin());
}

TiPoint* PointList::append(int32_t x, int32_t y)
{
    return insert(vertexCount(), x, y);
}

TiPoint* PointList::insert(int32_t vertexIndex, int32_t x, int32_t y)
{
    // An out-of-range index inserts at the nearer end: -3 inserts at the front, and any index past
    // the end appends.
    vertexIndex = std::clamp(vertexIndex, 0, vertexCount());
    return m_vertices.insert(m_vertices.begin() + vertexIndex, std::make_unique<TiPoint>(x, y))->get();
}

void PointList::remove(const TiPoint* vertex)
{
    int32_t i = indexOf(vertex);
    if (i >= 0)
        m_vertices.erase(m_vertices.begin() + i);
}

void PointList::copyFrom(const PointList& source)
{
    // Without this guard, clearing first would destroy the very vertices the loop is about to
    // read.
    if (&source == this)
        return;
    m_vertices.clear();
    // Fresh vertices are made, so a pointer into the source, such as its selected vertex, never
    // refers into this list.
    for (const auto& v : source.m_vertices)
        append(v->GetX(), v->GetY());
}

TiPoint* PointList::lastVertex() const
{
    return m_vertices.empty() ? nullptr : m_vertices.back().get();
}

template <class Better>
TiPoint* PointList::extreme(Better better) const
{
    TiPoint* best = nullptr;
    for (const auto& v : m_vertices)
        if (!best || better(*v, *best))
            best = v.get();
    return best;
}

TiPoint* PointList::minYPoint() const
{
    return extreme([](const TiPoint& a, const TiPoint& b) { return a.GetY() < b.GetY(); });
}

TiPoint* PointList::maxYPoint() const
{
    return extreme([](const TiPoint& a, const TiPoint& b) { return a.GetY() > b.GetY(); });
}

TiPoint* PointList::minXPoint() const
{
    return extreme([](const TiPoint& a, const TiPoint& b) { return a.GetX() < b.GetX(); });
}

TiPoint* PointList::maxXPoint() const
{
    return extreme([](const TiPoint& a, const TiPoint& b) { return a.GetX() > b.GetX(); });
}

TiPoint* PointList::nearest(int32_t px, int32_t py) const
{
    // A closed list with one vertex has 2 entries and so returns that vertex; an open list with
    // one vertex returns none.
    if (count() < 2)
        return nullptr;
    return extreme([&](const TiPoint& a, const TiPoint& b) {
        return squaredDistance(a, px, py) < squaredDistance(b, px, py);
    });
}

TiPoint* PointList::farthest(int32_t px, int32_t py) const
{
    // When every vertex lies at distance 0, vertex 0 is taken first and none beats it strictly.
    return extreme([&](const TiPoint& a, const TiPoint& b) {
        return squaredDistance(a, px, py) > squaredDistance(b, px, py);
    });
}

double PointList::signedArea(double sx, double sy) const
{
    int32_t n = count();
    if (n < 3)
        return 0;
    const TiPoint* p0 = entry(0);
    auto cross = [&](const TiPoint& b, const TiPoint& c) {
        double xa = p0->GetX() * sx, ya = p0->GetY() * sy;
        return (b.GetX() * sx - xa) * (c.GetY() * sy - ya) - (c.GetX() * sx - xa) * (b.GetY() * sy - ya);
    };
    double sum = 0;
    // The terms touching entry 0, including the closing entry, are zero. For the closed unit
    // square (0,0),(1,0),(1,1),(0,1) with sx = sy = 1, the terms for i = 1 and i = 2 are 1 each,
    // so the sum is 2 and the area is 1.
    for (int32_t i = 0; i + 1 < n; ++i)
        sum += cross(*entry(i), *entry(i + 1));
    return sum / 2;
}

void PointList::drawEdges(DrawingCanvas& canvas, double zoomFactor, ColorValue color) const
{
    int32_t n = count();
    // A closed list draws n edges, the last one back to vertex 0; an open list draws n - 1.
    for (int32_t i = 0; i + 1 < n; ++i) {
        const TiPoint* from = entry(i);
        const TiPoint* to = entry(i + 1);
        canvas.moveTo(storedToCanvas(from->GetX(), zoomFactor), storedToCanvas(from->GetY(), zoomFactor));
        canvas.setPenColor(color);
        canvas.lineTo(storedToCanvas(to->GetX(), zoomFactor), storedToCanvas(to->GetY(), zoomFactor));
    }
}

void PointList::drawHandles(DrawingCanvas& canvas, double zoomFactor, int32_t count, const TiPoint* active,
                            ColorValue spotColor, ColorValue activeColor, int32_t& activeIndex) const
{
    // A count above vertexCount() draws every vertex once and never the closing entry, and a
    // negative count draws none. activeIndex is left untouched when `active` is not among the
    // vertices drawn.
    count = std::min(count, vertexCount());
    for (int32_t i = 0; i < count; ++i) {
        const TiPoint& p = *m_vertices[i];
        if (&p == active) {
            canvas.setBrushColor(activeColor);
            activeIndex = i;
        } else {
            canvas.setBrushColor(spotColor);
        }
        // The 64-bit copies let cx ± 1 go past the 32-bit range without wrapping; saturate then
        // clamps the handle's corners to that range.
        int64_t cx = storedToCanvas(p.GetX(), zoomFactor);
        int64_t cy = storedToCanvas(p.GetY(), zoomFactor);
        canvas.fillRect(saturate(cx - 1), saturate(cy - 1), saturate(cx + 1), saturate(cy + 1));
    }
}
