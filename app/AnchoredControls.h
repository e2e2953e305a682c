#pragma once
// Keeps controls at their distances to the window edges they are anchored to, the way the
// window was designed: a control anchored left and right widens with the window, one
// anchored right only moves with the right edge, and likewise for top and bottom.
#include <QFlags>
#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

enum class Anchor { Left = 1, Top = 2, Right = 4, Bottom = 8 };
Q_DECLARE_FLAGS(Anchors, Anchor)
Q_DECLARE_OPERATORS_FOR_FLAGS(Anchors)

class AnchoredControls {
public:
    explicit AnchoredControls(QSize designSize) : FDesignSize(designSize) {}

    // Places the control at its design rectangle and remembers how it is anchored.
    void Place(QWidget* control, const QRect& designRect, Anchors anchors);
    // Moves and sizes every placed control for a window client area of that size.
    void Apply(QSize clientSize) const;

private:
    struct Placement {
        QWidget* control;
        QRect designRect;
        Anchors anchors;
    };
    QSize FDesignSize;
    std::vector<Placement> FPlacements;
};
