#pragma once
// The mouse wheel of a grid scrolls its rows only. Qt turns a wheel that the rows cannot follow (they all fit)
// into sideways scrolling, which moves the columns away under the pointer; here such a turn does nothing.
// A sideways wheel, or the wheel with Alt held, still scrolls the columns.
#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QScrollBar>
#include <QWheelEvent>

#include <cstdlib>

class RowWheel final : public QObject {
public:
    // Watches the area's viewport; the filter belongs to the area.
    static void InstallOn(QAbstractScrollArea* area) { area->viewport()->installEventFilter(new RowWheel(area)); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (std::abs(wheel->angleDelta().y()) < std::abs(wheel->angleDelta().x()) || (wheel->modifiers() & Qt::AltModifier))
            return false;
        QCoreApplication::sendEvent(m_area->verticalScrollBar(), event);
        return true;
    }

private:
    explicit RowWheel(QAbstractScrollArea* area) : QObject(area), m_area(area) {}
    QAbstractScrollArea* m_area;
};
